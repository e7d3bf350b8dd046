#pragma once

#include "framework/processor/state/ParamFrontEnd.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The state code: the live values of every parameter as one XML element on
    one line, "<ZMKVell bandSelected_1="Off" ... />", each value the
    parameter's own text without unit. Users copy it to the clipboard, mail
    it, and paste it into another instance, possibly on another computer.

    A pasted text is outside input. It is bounded before it is searched, and
    the code in it goes through the same hardened reader as the host's stored
    states (StateChunk::readText). A code is loaded like a stored preset: a
    value whose text does not read (garbage, "nan", a label the parameter
    lacks) leaves that parameter as it is, and the rest is applied. A text
    that holds no code, or a code that gives none of our parameters a value
    that reads, changes nothing at all.

    No GUI here: the editor puts write()'s text on the clipboard and hands
    the clipboard's text to paste(). */
namespace StateCode
{
    /** Longest pasted text (UTF-8 bytes) that is searched at all; a code is
        about 3 KB. */
    constexpr int maxTextLength = 1 << 20;

    /** Longest code that is parsed (from its "<ZMKVell" to its last "/>"). */
    constexpr int maxCodeLength = 1 << 16;

    /** "ZMKVell": the product title without its blanks. */
    juce::String getElementName();

    /** The code of the live values: one line, UTF-8, no declaration.
        Takes the front end's lock. */
    juce::String write (ParamFrontEnd& frontEnd);

    /** What a text was found to hold. True when it holds a code to load. */
    struct Reading
    {
        enum class Verdict
        {
            code,            ///< a code with at least one value that reads
            noCode,          ///< no code at all (see find)
            nothingReadable  ///< a code of ours whose values for our parameters all fail to read
        };

        Verdict verdict = Verdict::noCode;

        /** Ids, in list order, of our parameters the code names with a text
            that does not read: they keep their values. */
        juce::StringArray unreadableIds;

        explicit operator bool() const noexcept { return verdict == Verdict::code; }
    };

    /** The code a text holds, or null when it holds none:
        - the text from its first "<ZMKVell" (any case) or, failing that, its
          first "<QuellwoodLabs" (a preset entry, renamed) up to its last
          "/>";
        - refused when the text or that code is longer than the limits above,
          does not pass the state reader, is named otherwise ("<ZMKVellX"),
          holds a child element, or gives none of our parameters a value that
          reads (names none of them, or only with garbage, "nan", "inf" where
          no label says so).
        reading, when given, says which of these it was and which values do
        not read. Reads the parameters only (their ids and text conversions):
        the caller need not hold the front end's lock. */
    std::unique_ptr<juce::XmlElement> find (const juce::String& text, const ParamManager& manager,
                                            Reading* reading = nullptr);

    /** Loads the code a text holds as one undoable step: a record of the
        live values (PresetValues, the current preset's name) is pushed, the
        code is applied like a stored preset (a parameter it does not name
        returns to its default, one whose text does not read keeps its value)
        and the A/B-identical and modified flags are recomputed. Takes the
        front end's lock.
        False (see Reading), with nothing changed and nothing recorded, when
        the text holds no code to load (see find). The caller then tells the
        host and applies the changes (notifyHostOfChangedParameters,
        applyPendingParameterChanges). */
    Reading paste (ParamFrontEnd& frontEnd, const juce::String& text);
}
