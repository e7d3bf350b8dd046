#include "framework/processor/support/OutsideText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace
{
constexpr juce::juce_wchar replacement = 0xfffd;

/** Length of the well-formed sequence at bytes[0 .. size), its code point in
    codePoint; 0 when the bytes there do not start one. The ranges of the
    second byte are those of the standard's table of well-formed sequences:
    they exclude overlong forms, surrogates and values above U+10FFFF. */
size_t sequenceAt (const unsigned char* bytes, size_t size, juce::juce_wchar& codePoint) noexcept
{
    const unsigned char lead = bytes[0];

    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)       { length = 2; }
    else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
    else if (lead >= 0xe1 && lead <= 0xec)  { length = 3; }
    else if (lead == 0xed)                  { length = 3; high = 0x9f; }
    else if (lead >= 0xee && lead <= 0xef)  { length = 3; }
    else if (lead == 0xf0)                  { length = 4; low = 0x90; }
    else if (lead >= 0xf1 && lead <= 0xf3)  { length = 4; }
    else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
    else                                    { return 0; }

    if (size < length || bytes[1] < low || bytes[1] > high)
        return 0;

    juce::juce_wchar value = lead & (0x7f >> length);

    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

        value = (value << 6) | (bytes[i] & 0x3f);
    }

    codePoint = value;
    return length;
}
} // namespace

namespace OutsideText
{
bool isStrictUtf8 (const void* data, size_t size) noexcept
{
    if (size > 0 && data == nullptr)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);

    for (size_t at = 0; at < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = sequenceAt (bytes + at, size - at, c);

        if (length == 0 || c == 0)
            return false;

        at += length;
    }

    return true;
}

bool decode (const void* data, size_t size, juce::String& text)
{
    text = {};

    if (! isStrictUtf8 (data, size))
        return false;

    if (size > 0)
    {
        const auto* start = static_cast<const char*> (data);
        text = juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + size));
    }

    return true;
}

bool decode (const juce::MemoryBlock& bytes, juce::String& text)
{
    return decode (bytes.getData(), bytes.getSize(), text);
}

juce::String decodeReplacing (const void* data, size_t size)
{
    if (size == 0 || data == nullptr)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::u32string codePoints;
    codePoints.reserve (size);

    for (size_t at = 0; at < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = sequenceAt (bytes + at, size - at, c);

        // An ill-formed sequence costs one byte: what follows it is read
        // afresh, so one bad byte never hides the good text behind it.
        codePoints.push_back (length == 0 || c == 0 ? (char32_t) replacement : (char32_t) c);
        at += length == 0 ? 1 : length;
    }

    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (codePoints.c_str())));
}

juce::String wellFormed (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return decodeReplacing (raw, std::strlen (raw));
}

FileRead readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    // Non-blocking: opening a FIFO for reading would otherwise wait for a
    // writer that never comes.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : FileRead::unreadable;

    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat info {};

    if (::fstat (fd, &info) != 0)
        return FileRead::unreadable;

    if (! S_ISREG (info.st_mode))
        return FileRead::notRegular;

    if (info.st_size < 0 || (unsigned long long) info.st_size > (unsigned long long) maxBytes)
        return FileRead::tooLarge;

    // The size at opening is only a first guess: the kernel's own files
    // (/proc) report 0, and a file may grow while it is read. Read to its
    // end, never more than one byte beyond what the caller takes, which is
    // enough to tell.
    const size_t beyond = maxBytes + 1;
    size_t capacity = juce::jmin ((size_t) info.st_size + 1, beyond);
    bytes.setSize (capacity, false);
    size_t got = 0;

    for (;;)
    {
        if (got == capacity)
        {
            if (capacity == beyond)
                break;

            capacity = juce::jmin (juce::jmax (capacity * 2, (size_t) 4096), beyond);
            bytes.setSize (capacity, false);
        }

        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + got, capacity - got);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            bytes.reset();
            return FileRead::unreadable;
        }

        if (n == 0)
            break;

        got += (size_t) n;
    }

    if (got > maxBytes)
    {
        bytes.reset();
        return FileRead::tooLarge;
    }

    bytes.setSize (got, false);
    return FileRead::ok;
}
} // namespace OutsideText
