#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** What reading the clipboard found. */
struct ClipboardText
{
    enum class Kind
    {
        text,      ///< text of at most the bytes asked for, in text
        empty,     ///< nothing: no owner, an empty text, a refusal, no answer in time
        tooLarge,  ///< more bytes than the reader takes
        notText    ///< bytes that are not text (ill-formed UTF-8, a NUL inside)
    };

    Kind kind = Kind::empty;
    juce::String text;

    /** A text the program already holds, measured against the limit. */
    static ClipboardText of (const juce::String& text, size_t maxBytes);
};

/** The X11 CLIPBOARD selection, read without JUCE's reader: that one falls
    back to the PRIMARY selection (whatever was last selected with the mouse
    anywhere), gives up on texts sent in pieces (INCR), and builds its string
    with String::fromUTF8 from the owner's raw bytes, which overlong forms
    turn into a buffer overrun.

    This one reads CLIPBOARD only, on a display connection and a hidden window
    of its own, as UTF8_STRING or else STRING (Latin-1), also in pieces, up to
    a byte limit and a time limit, and makes text of the bytes only through
    OutsideText. While a window of this process owns the selection (our own
    copy, a text field's Ctrl+C), the text is what was copied here, as JUCE
    keeps it: the owner is the message thread, which is busy reading.

    Message thread only; blocks until the owner has answered or the time
    limit has passed. Writing still goes through juce::SystemClipboard, whose
    window answers other programs. */
namespace X11Clipboard
{
    /** The longest wait for one answer of the owner (the reply, each piece). */
    constexpr int defaultTimeoutMs = 1000;

    /** Text of the raw bytes of a selection: strict UTF-8 (UTF8_STRING), or
        Latin-1 (STRING). NUL bytes at the end (a C terminator some owners
        send along) are dropped; one inside makes the bytes no text. */
    ClipboardText decode (const void* data, size_t size, bool latin1, size_t maxBytes);

    /** Whether the named library provides every Xlib function the reader
        calls. The reader looks them up in libX11.so.6 when it first reads,
        since the plug-in does not link libX11 (hosts without X libraries
        load it too); without them it finds the clipboard empty. */
    bool xlibProvidedBy (const char* library);

    /** The text of the CLIPBOARD selection, at most maxBytes bytes. Without
        Xlib or a display the answer is empty. */
    ClipboardText read (size_t maxBytes, int timeoutMs = defaultTimeoutMs);
}
