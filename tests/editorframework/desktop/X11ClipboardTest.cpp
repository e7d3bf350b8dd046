// Making text of a selection's raw bytes: strict UTF-8 or Latin-1, measured
// against the reader's limit. (Reading the selection itself needs a display:
// tests/xvfb/ClipboardPasteTest.cpp.)
#include "framework/editor/desktop/X11Clipboard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

TEST (X11ClipboardDecode, TakesWellFormedTextOnlyAndMeasuresIt)
{
    using K = ClipboardText::Kind;

    struct Case
    {
        const char* what;
        std::string bytes;
        bool latin1;
        size_t maxBytes;
        K kind;
        juce::String text;
    };

    const Case cases[] = {
        { "UTF-8", "Gr\xc3\xbc\xc3\x9f" "e", false, 100, K::text, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")) },
        { "Latin-1", "Gr\xfc\xdf" "e", true, 100, K::text, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")) },
        { "a C terminator at the end", std::string ("abc") + '\0', false, 100, K::text, "abc" },
        { "nothing", "", false, 100, K::empty, "" },
        { "only terminators", std::string (2, '\0'), true, 100, K::empty, "" },
        { "overlong NUL", "a\xc0\x80" "b", false, 100, K::notText, "" },
        { "overlong slash", "\xe0\x80\xaf", false, 100, K::notText, "" },
        { "a surrogate", "\xed\xa0\x80", false, 100, K::notText, "" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, 100, K::notText, "" },
        { "a NUL inside Latin-1", std::string ("a") + '\0' + "b", true, 100, K::notText, "" },
        { "more bytes than taken", std::string (101, 'a'), false, 100, K::tooLarge, "" },
        // Latin-1 grows in UTF-8: the limit is on the text's UTF-8 bytes.
        { "Latin-1 that grows beyond the limit", std::string (60, '\xfc'), true, 100, K::tooLarge, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto got = X11Clipboard::decode (c.bytes.data(), c.bytes.size(), c.latin1, c.maxBytes);
        EXPECT_EQ (got.kind, c.kind);
        EXPECT_EQ (got.text, c.text);
    }
}

// The plug-in does not link libX11 (hosts without X libraries load it too):
// the reader looks Xlib up by name at run time, and is usable only when every
// function it calls was found; otherwise it reads an empty clipboard.
TEST (X11ClipboardXlib, IsUsableOnlyFromALibraryWithEveryFunction)
{
    EXPECT_FALSE (X11Clipboard::xlibProvidedBy ("libvell-no-such-library.so.0"));
    // A library that loads but has none of them.
    EXPECT_FALSE (X11Clipboard::xlibProvidedBy ("libm.so.6"));

    if (void* installed = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        dlclose (installed);
    else
        GTEST_SKIP() << "libX11.so.6 is not installed";

    // Every name the reader asks for is one Xlib exports.
    EXPECT_TRUE (X11Clipboard::xlibProvidedBy ("libX11.so.6"));
}
