#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The one road from bytes that come from outside the program (a host's
    state chunk, a file of the data folder, a package entry, the clipboard, a
    network reply) to a juce::String.

    JUCE's own UTF-8 check lets overlong forms through (C0 80 for NUL, E0 80 80
    and so on), and a juce::String built from such bytes measures its buffer by
    the characters' shortest forms but copies the bytes as they came, so the
    first substring or trim of it writes past its buffer. Every place that
    turns outside bytes into text therefore goes through these functions, which
    accept UTF-8 as the standard defines it and nothing else: shortest forms
    only, no UTF-16 surrogates, nothing above U+10FFFF, no sequence cut short,
    and no NUL (no text of ours holds one). */
namespace OutsideText
{
/** True when size bytes at data are well-formed UTF-8 without a NUL. */
bool isStrictUtf8 (const void* data, size_t size) noexcept;

/** The text of the bytes when they are well-formed UTF-8 without a NUL:
    true and text set; otherwise false and text left empty. */
bool decode (const void* data, size_t size, juce::String& text);

/** The text of the bytes with each ill-formed sequence (and each NUL) put
    as U+FFFD, for text that is shown or searched rather than stored. */
juce::String decodeReplacing (const void* data, size_t size);

/** decode() of a memory block's whole contents. */
bool decode (const juce::MemoryBlock& bytes, juce::String& text);

/** How reading a file from outside ended. */
enum class FileRead
{
    ok,
    missing,     ///< nothing there
    notRegular,  ///< a folder, a FIFO, a device or a socket (after following links)
    tooLarge,    ///< more bytes than the caller takes
    unreadable   ///< no permission, or the read failed
};

/** Reads a whole file that may come from anywhere (the data folder, a file
    the user chose). Only a regular file is read, after following links, and
    the size is checked on the opened file, so a FIFO or a device never blocks
    or floods the caller and a file swapped after a check is still bounded.
    bytes is replaced by the contents when ok, emptied otherwise. */
FileRead readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

/** Re-encodes text that may already hold ill-formed bytes (text JUCE built
    itself from outside bytes) from its code points alone, so that it is safe
    to cut and search; ill-formed parts become U+FFFD. */
juce::String wellFormed (const juce::String& text);
} // namespace OutsideText
