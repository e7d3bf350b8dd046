// Coverage-guided fuzzing of the local data package reader: every input is
// read as a package from memory by the same table-of-contents reader an
// import uses (entry names judged as bytes, never handed to juce::ZipFile),
// an archive that passes is unpacked into a fresh folder, and the settings
// files it carried are read back as an import checks them. A crash, a
// sanitizer report, a hang, an entry name that is not strict UTF-8 or is
// made of dots, a file or link written anywhere but below that folder, a
// link inside it, more bytes than the limits allow, or a folder that cannot
// be removed afterwards is a finding.
//
// Build it like the state chunk target (see StateChunkFuzz.cpp), then:
//   ninja -C build-fuzz local_data_package_fuzz
//   mkdir -p package-corpus
//   build-fuzz/tests/fuzz/local_data_package_fuzz package-corpus tests/fuzz/seeds/local_data_package \
//       -dict=build-fuzz/tests/fuzz/local_data_package_fuzz.dict -max_len=65536 -timeout=5 -max_total_time=600
// Add a few packages made by "Export Zip" to the seeds for a faster start.
#include "framework/editor/localdata/LocalDataPackage.h"
#include "framework/processor/support/OutsideText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    const juce::MemoryBlock package (data, size);
    std::vector<LocalDataPackage::Entry> entries;

    if (! LocalDataPackage::readContents (package, limits(), entries).succeeded())
        return 0;

    require ((int) entries.size() <= limits().maxEntries);
    for (const auto& e : entries)
    {
        const auto* raw = e.path.toRawUTF8();
        require (OutsideText::isStrictUtf8 (raw, std::strlen (raw)));
        for (const auto& part : juce::StringArray::fromTokens (e.path, "/", {}))
            require (part.isNotEmpty() && ! part.containsOnly ("."));
    }

    const auto target = root.getChildFile ("unpacked");
    require (target.createDirectory());

    if (LocalDataPackage::extractEntries (package, entries, target, limits()).wasOk())
        LocalDataPackage::checkSettingsFiles (target);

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
