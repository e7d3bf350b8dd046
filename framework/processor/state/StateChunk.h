#pragma once

#include "framework/processor/state/ParamFrontEnd.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The plug-in state as the host keeps it: a little-endian header (magic
    0x21324356, then the text length = total size - 9), the XML text in
    UTF-8 on one line without declaration, and a 0 byte.

    Everything read here comes from a host project, which may be damaged or
    made up; no value in it can make the reader crash, loop, recurse deeply
    or allocate beyond what the text itself takes. The text becomes a string
    only through OutsideText::decode (strict UTF-8), and a text longer than
    maxTextBytes is refused before it is looked at. */
namespace StateChunk
{
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerSize = 8;

    /** Longest text a state may have. The product's largest state (every
        preset edited under a long name, A and B apart, a full undo ring of
        the largest records) is about 1 MB; parsing takes about twelve times
        the text in memory, so this keeps a made-up chunk from costing more
        than about 100 MB and a fraction of a second, with room to spare for
        our own states. */
    constexpr size_t maxTextBytes = (size_t) 8 << 20;

    /** Deepest element nesting a state may have. Ours nest four deep; the
        parser recurses once per level, so this keeps made-up texts from
        exhausting the stack. */
    constexpr int maxDepth = 32;

    /** Most attributes an element of a state may carry with n parameters:
        an undo record of several changes holds two per parameter, every
        other element at most one per parameter and a few of its own. Looking
        up an attribute by name costs time that grows with the square of the
        count, so a text with more is refused before anything is read. */
    constexpr int maxUndoRecordAttributesFor (int numParams) noexcept { return 2 * numParams + 32; }
    constexpr int maxAttributesFor (int numParams) noexcept           { return numParams + 32; }

    /** Replaces dest with the block around root. */
    void write (const juce::XmlElement& root, juce::MemoryBlock& dest);

    /** The document of a block, or null when the block is not a state of
        ours: shorter than the header and its 0 byte, another magic, a
        length below 1, a text (as far as the length and the block reach)
        longer than maxTextBytes, text that is not strict UTF-8 (overlong
        forms, surrogates, sequences cut short), is cut short or does
        not parse, a root not named rootTag
        (any case), markup we never write (declarations, comments, CDATA),
        nesting deeper than maxDepth or an element with more attributes than
        the limits above allow for numParams parameters. A length beyond the
        block is cut to it; the text ends early at a 0 byte. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& rootTag, int numParams);

    /** The same checks on a text that is already decoded (a pasted state
        code): null for a string whose bytes are not strict UTF-8 (one JUCE
        built from outside bytes itself), longer than maxTextBytes, for
        markup we never write, a text cut short or not
        parsing, nesting or attribute counts beyond the limits, or a root not
        named rootTag (any case). */
    std::unique_ptr<juce::XmlElement> readText (const juce::String& xml, const juce::String& rootTag, int numParams);

    /** What a scan of an XML text finds without parsing it: upper bounds of
        its element nesting (counting stops beyond the limit) and of the
        attributes of one element, and whether every element opened is closed
        again, with the text not ending inside a tag. */
    struct MarkupShape
    {
        int deepest = 0;
        int mostAttributes = 0;
        bool complete = false;
    };

    MarkupShape scanMarkup (const juce::String& text, int limit);

    /** True when a text has a processing instruction ("<?") anywhere but as
        one declaration at its start. JUCE's parser never returns from an
        instruction inside an element followed by text (it skips the
        instruction, finds text, steps back before the instruction to read
        it and skips it again), so every reader of outside XML refuses them;
        we write none. */
    bool hasInstructionAfterDeclaration (const juce::String& text);

    /** True when a text holds a character reference ("&#...") that is not
        "&#" and 1 to 7 decimal digits or "&#x" and 1 to 6 hex digits, closed
        by ';', naming a character other than NUL or a surrogate, up to
        U+10FFFF. JUCE's parser steps past the end of a text that ends
        inside a hex reference, and puts whatever number a reference names
        into its strings as a character, so every reader of outside XML
        refuses these; our writer makes only decimal ones of characters. */
    bool hasIllFormedCharacterReference (const juce::String& text);

    //==============================================================================
    /** Writes the live values, "logical", "presets", "A", "B" and "undo"
        into root. The caller holds the front end's lock. */
    void writeParameterState (ParamFrontEnd& frontEnd, juce::XmlElement& root);

    /** Applies the same parts of a state document (the caller holds the
        front end's lock): live values, edited presets and the current slot,
        A/B, and the undo history when the front end's undoChanged is set. */
    void applyParameterState (ParamFrontEnd& frontEnd, const juce::XmlElement& root);

    /** Reads the user presets of the product settings file into the working
        copies, none of them marked modified; false when the file holds none. */
    bool loadUserPresets (ParamFrontEnd& frontEnd);

    /** The reset path: every working preset back to its stored copy, the user
        presets read again from the product settings file, slot 0 current
        and live, A and B linked copies of it. */
    void resetParameterState (ParamFrontEnd& frontEnd);

    //==============================================================================
    /** One undo record as a "ui" element (numParams values for the kinds
        that carry a list). */
    std::unique_ptr<juce::XmlElement> undoRecordToXml (const UndoRecord& r, int numParams);

    /** A "ui" element as a record stamped now. Numbers that are missing or
        not finite read as 0; values are limited to 0..1; a multi-change
        record takes at most numParams entries and drops indices outside
        0..numParams-1. */
    UndoRecord undoRecordFromXml (const juce::XmlElement& ui, int numParams, juce::uint32 now);

    /** The history oldest first, with the undo position. */
    void writeUndoHistory (const UndoHistory& history, juce::XmlElement& undo);

    /** Pushes the stored records after those already held and sets the undo
        position the element names. */
    void readUndoHistory (UndoHistory& history, const juce::XmlElement& undo);
}
