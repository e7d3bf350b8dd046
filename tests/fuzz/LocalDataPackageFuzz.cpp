// Coverage-guided fuzzing of the local data package reader: every input is
// opened as a zip archive from memory, its entries go through the checks an
// import makes before it writes anything, and an archive that passes is
// unpacked into a fresh folder. A crash, a sanitizer report, a hang, a file
// or link written anywhere but below that folder, a link inside it, or more
// bytes than the limits allow is a finding.
//
// Build it like the state chunk target (see StateChunkFuzz.cpp), then:
//   ninja -C build-fuzz local_data_package_fuzz
//   mkdir -p package-corpus
//   build-fuzz/tests/fuzz/local_data_package_fuzz package-corpus tests/fuzz/seeds/local_data_package \
//       -dict=build-fuzz/tests/fuzz/local_data_package_fuzz.dict -max_len=65536 -timeout=5 -max_total_time=600
// Add a few packages made by "Export Zip" to the seeds for a faster start.
#include "framework/editor/LocalDataPackage.h"

#include <cstdint>
#include <cstdlib>

namespace
{
juce::File root;

LocalDataPackage::Limits limits()
{
    LocalDataPackage::Limits l;
    l.maxEntries = 64;
    l.maxTotalBytes = 1024 * 1024;
    return l;
}

void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    root = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("vell-package-fuzz-" + juce::String (juce::Time::currentTimeMillis()));
    root.deleteRecursively();
    root.createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    juce::ZipFile zip (in);

    if (LocalDataPackage::checkEntries (zip, limits()).failed())
        return 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        require (! zip.getEntry (i)->isSymbolicLink);

    const auto target = root.getChildFile ("unpacked");
    require (target.createDirectory());

    LocalDataPackage::extractEntries (zip, target, limits());

    // Whatever happened, nothing lies beside the folder, nothing inside it
    // is a link, and the bytes stay within the limit.
    require (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 1);
    juce::int64 total = 0;
    for (const auto& f : target.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        require (! f.isSymbolicLink() && f.isAChildOf (target));
        if (f.existsAsFile())
            total += f.getSize();
    }
    require (total <= limits().maxTotalBytes);

    require (target.deleteRecursively (false));
    return 0;
}
