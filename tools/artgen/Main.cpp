// vell_artgen: draws the skin's 87 images (29 designs at 100, 125 and 150 %),
// the settings page's two vector outlines and the contact sheet.
//
//   vell_artgen --write <source root>   write resources/images/*.png, resources/paths/*.bin and docs/skin-contact-sheet.png
//   vell_artgen --check <source root>   draw everything again and compare with the committed images
//   vell_artgen --out <folder>          write the images and the contact sheet into a folder
//   vell_artgen --mockup <folder>       write mock-ups of the editor's face built from the images
// (--out and --mockup take the fonts from the working directory's resources/fonts.)
//
// The output depends on nothing but this code: running it twice gives the
// same bytes.

#include "Designs.h"

#include <iostream>

using namespace artgen;

namespace
{
juce::String fileName (const Design& d, int scaleIndex)
{
    return juce::String (d.stem) + scaleNames[scaleIndex] + ".png";
}

std::vector<std::array<Image, 3>> drawAll()
{
    std::vector<std::array<Image, 3>> images;
    for (const auto& d : allDesigns())
    {
        std::array<Image, 3> set;
        for (int s = 0; s < 3; ++s)
        {
            set[(size_t) s] = d.draw (Scale { scales[s] }, d.width[s], d.height[s]);
            jassert (set[(size_t) s].getWidth() == d.width[s] && set[(size_t) s].getHeight() == d.height[s]);
        }
        images.push_back (std::move (set));
    }
    return images;
}

// The contact sheet's labels use the skin's own font when the tree has it.
juce::Typeface::Ptr labelFont (const juce::File& root, const char* name = "OpenSans-Semibold.ttf")
{
    const auto file = root.getChildFile ("resources/fonts").getChildFile (name);
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return nullptr;
    auto tf = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return tf != nullptr && tf->getName().isNotEmpty() ? tf : nullptr;
}

bool writeFile (const juce::File& f, const juce::MemoryBlock& data)
{
    if (data.getSize() == 0)
        return false;   // the encoder failed: keep whatever file there is
    f.getParentDirectory().createDirectory();
    juce::MemoryBlock existing;
    if (f.existsAsFile() && f.loadFileAsData (existing) && existing == data)
        return true;   // unchanged: leave the file (and its time stamp) alone
    return f.replaceWithData (data.getData(), data.getSize());
}

int write (const juce::File& imageDir, const juce::File& pathDir, const juce::File& sheetFile, const juce::File& root)
{
    const auto images = drawAll();
    const auto& designs = allDesigns();
    for (size_t i = 0; i < designs.size(); ++i)
        for (int s = 0; s < 3; ++s)
            if (! writeFile (imageDir.getChildFile (fileName (designs[i], s)), encodePng (images[i][(size_t) s], designs[i].kind == Design::Kind::strip)))
            {
                std::cerr << "vell_artgen: cannot write " << fileName (designs[i], s) << "\n";
                return 1;
            }
    for (const auto& o : allOutlines())
        if (! writeFile (pathDir.getChildFile (juce::String (o.name) + ".bin"), o.data))
        {
            std::cerr << "vell_artgen: cannot write " << o.name << "\n";
            return 1;
        }
    if (! writeFile (sheetFile, encodePng (makeContactSheet (images, labelFont (root)))))
    {
        std::cerr << "vell_artgen: cannot write " << sheetFile.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "vell_artgen: wrote " << designs.size() * 3 << " images and the contact sheet\n";
    return 0;
}

int check (const juce::File& root)
{
    const auto images = drawAll();
    const auto& designs = allDesigns();
    int bad = 0;
    for (size_t i = 0; i < designs.size(); ++i)
        for (int s = 0; s < 3; ++s)
        {
            const auto f = root.getChildFile ("resources/images").getChildFile (fileName (designs[i], s));
            juce::MemoryBlock committed;
            if (! f.loadFileAsData (committed) || committed != encodePng (images[i][(size_t) s], designs[i].kind == Design::Kind::strip))
            {
                std::cerr << "vell_artgen: " << f.getFullPathName() << " differs from what the generator draws\n";
                ++bad;
            }
        }
    for (const auto& o : allOutlines())
    {
        const auto f = root.getChildFile ("resources/paths").getChildFile (juce::String (o.name) + ".bin");
        juce::MemoryBlock committed;
        if (! f.loadFileAsData (committed) || committed != o.data)
        {
            std::cerr << "vell_artgen: " << f.getFullPathName() << " differs from what the generator draws\n";
            ++bad;
        }
    }
    if (bad != 0)
    {
        std::cerr << "vell_artgen: " << bad << " image(s) out of date; run vell_artgen --write <source root> and commit them\n";
        return 1;
    }
    std::cout << "vell_artgen: all " << designs.size() * 3 << " committed images and the outlines match\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3)
    {
        const juce::String mode (argv[1]);
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
        if (mode == "--write")
            return write (path.getChildFile ("resources/images"), path.getChildFile ("resources/paths"),
                          path.getChildFile ("docs/skin-contact-sheet.png"), path);
        if (mode == "--check")
            return check (path);
        if (mode == "--out")
            return write (path, path, path.getChildFile ("skin-contact-sheet.png"), juce::File::getCurrentWorkingDirectory());
        if (mode == "--mockup")
        {
            const auto root = juce::File::getCurrentWorkingDirectory();
            const auto images = drawAll();
            const auto regular = labelFont (root, "OpenSans-Regular.ttf"), bold = labelFont (root);
            const auto faces = makeMockups (images, regular, bold);
            for (int s = 0; s < 3; ++s)
                writeFile (path.getChildFile (juce::String ("mockup") + scaleNames[s] + ".png"), encodePng (faces[(size_t) s]));
            const auto stretched = makeStretchedMockups (images, regular, bold);
            writeFile (path.getChildFile ("mockupLarge125.png"), encodePng (stretched[0]));
            writeFile (path.getChildFile ("mockupCompact100.png"), encodePng (stretched[1]));
            return 0;
        }
    }
    std::cerr << "usage: vell_artgen --write <source root> | --check <source root> | --out <folder>\n";
    return 2;
}
