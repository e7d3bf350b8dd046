#include "framework/processor/state/StateChunk.h"

#include "framework/processor/support/XmlLookups.h"
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/presets/PresetStore.h"
#include "framework/processor/support/OutsideText.h"

#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace
{
/** The attributes of one element by lower-cased name, read once: looking
    names up one by one would walk the attribute list again for each. The
    first of several names that differ only in case wins, as in every other
    lookup of our documents. */
class Attributes
{
public:
    explicit Attributes (const juce::XmlElement& element)
    {
        const int n = element.getNumAttributes();
        for (int i = 0; i < n; ++i)
            byName.emplace (element.getAttributeName (i).toLowerCase(), element.getAttributeValue (i));
    }

    bool find (const juce::String& lowerCaseName, juce::String& value) const
    {
        const auto it = byName.find (lowerCaseName);
        if (it == byName.end())
            return false;

        value = it->second;
        return true;
    }

    juce::String getString (const juce::String& name) const
    {
        juce::String value;
        find (name, value);
        return value;
    }

    /** A missing integer reads as 0. */
    int getInt (const juce::String& name) const
    {
        return NumberText::readLeadingInt (getString (name));
    }

    bool getFlag (const juce::String& name) const
    {
        return NumberText::isTrueText (getString (name));
    }

    /** A normalised value: a missing or unreadable number reads as 0, and
        nothing outside 0..1 gets through. */
    float getNormalised (const juce::String& name) const
    {
        double v = 0.0;
        if (! NumberText::readPlainValue (getString (name), v))
            return 0.0f;

        return (float) NumberText::clampSafe (v, 0.0, 1.0);
    }

private:
    std::map<juce::String, juce::String> byName;
};

juce::String formatValue (float v)
{
    return NumberText::formatSignificant ((double) v, 20);
}

juce::String indexedName (const char* prefix, int k)
{
    return juce::String (prefix) + juce::String (k);
}

bool isTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

/** Only undo records may carry two attributes per parameter. The tree's
    depth was bounded before it was parsed. */
bool attributeCountsWithin (const juce::XmlElement& element, int numParams)
{
    const int limit = isTag (element, "ui") ? StateChunk::maxUndoRecordAttributesFor (numParams)
                                            : StateChunk::maxAttributesFor (numParams);
    if (element.getNumAttributes() > limit)
        return false;

    for (auto* child : element.getChildIterator())
        if (! attributeCountsWithin (*child, numParams))
            return false;

    return true;
}

/** The slot a stored "active" number names: user numbers from 1000, factory
    numbers from 1, anything else the nearest end of the list. */
int slotForActiveNumber (const ParamManager& m, int number)
{
    const juce::int64 slot = number > 999 ? (juce::int64) number - 1000 + m.numFactoryPresets
                                          : (juce::int64) number - 1;
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) m.getNumPresets() - 1, slot);
}

void writeABSlot (ParamManager& m, juce::XmlElement& root, const char* tag, int slot, const PresetState& state)
{
    auto* element = root.createNewChildElement (tag);
    const bool live = m.activeSlot == slot;
    element->setAttribute ("_Active_", live ? 1 : 0);

    if (live)
        return;

    if (m.abLinked)
        element->setAttribute ("_Linked_", "1");
    else
        writePresetStateToXml (m, state, *element, true);
}

void readABSlot (ParamManager& m, const juce::XmlElement& root, const char* tag, int slot, PresetState& state)
{
    auto* element = findChildIgnoringCase (root, tag);
    if (element == nullptr)
        return;

    const Attributes attributes (*element);
    const bool live = attributes.getFlag ("_active_");

    if (! live)
    {
        m.abLinked = attributes.getFlag ("_linked_");
        if (! m.abLinked)
            readPresetStateFromXml (m, state, *element);
    }

    m.activeSlot = (juce::uint8) (live ? slot : 1 - slot);
}

} // namespace

namespace StateChunk
{
void write (const juce::XmlElement& root, juce::MemoryBlock& dest)
{
    dest.reset();

    {
        juce::MemoryOutputStream out (dest, false);
        out.writeInt ((int) magic);
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    const auto length = (juce::uint32) (dest.getSize() - (size_t) headerSize - 1);
    auto* bytes = static_cast<juce::uint8*> (dest.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (length >> (8 * i));
}

bool hasInstructionAfterDeclaration (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
    {
        const int end = body.indexOf ("?>");
        if (end < 0)
            return true;
        body = body.substring (end + 2);
    }

    return body.contains ("<?");
}

bool hasIllFormedCharacterReference (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&' || p[1] != '#')
            continue;

        p += 2;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        const int maxDigits = hex ? 6 : 7;
        juce::int64 value = 0;
        int digits = 0;

        for (; digits <= maxDigits; ++digits, ++p)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                  : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
            if (digit < 0)
                break;

            value = value * (hex ? 16 : 10) + digit;
        }

        if (digits == 0 || digits > maxDigits || *p != ';' || value == 0 || value > 0x10ffff
            || (value >= 0xd800 && value <= 0xdfff))
            return true;
    }

    return false;
}

MarkupShape scanMarkup (const juce::String& text, int limit)
{
    MarkupShape shape;
    int depth = 0;
    bool sawElement = false;
    auto p = text.getCharPointer();

    auto skipPast = [&p] (juce::juce_wchar end)
    {
        for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
            if (c == end)
                return true;

        return false;
    };

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c != '<')
            continue;

        const auto next = *p;

        if (next == '/')
        {
            // The parser closes the current element at any end tag, whatever
            // its name, so each one counts as one level up.
            depth = juce::jmax (0, depth - 1);
            if (! skipPast ('>'))
                return shape;
            continue;
        }

        if (next == '!' || next == '?')
        {
            if (! skipPast ('>'))
                return shape;
            continue;
        }

        sawElement = true;
        shape.deepest = juce::jmax (shape.deepest, ++depth);
        if (shape.deepest > limit)
            return shape;

        // The rest of the start tag; quoted values may hold '>', '=' and "/>".
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;
        int attributes = 0;

        for (c = p.getAndAdvance();; c = p.getAndAdvance())
        {
            if (c == 0)
                return shape;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '=')
            {
                shape.mostAttributes = juce::jmax (shape.mostAttributes, ++attributes);
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;
                break;
            }

            previous = c;
        }
    }

    shape.complete = sawElement && depth == 0;
    return shape;
}

/** readText() on a text known to be well-formed. */
static std::unique_ptr<juce::XmlElement> readDecodedText (const juce::String& xml, const juce::String& rootTag, int numParams)
{
    // We never write declarations, comments or CDATA; refusing them keeps
    // document type definitions and their entities away from the parser.
    // The parser takes a text cut short for a complete one, and recurses
    // once per level, so both are checked before it runs.
    if (xml.contains ("<!"))
        return {};

    if (hasInstructionAfterDeclaration (xml) || hasIllFormedCharacterReference (xml))
        return {};

    // Every attribute name becomes a process-wide identifier, and looking one
    // up by name walks the element's list, so crowded elements are refused
    // before parsing too.
    const auto shape = scanMarkup (xml, maxDepth);
    if (! shape.complete || shape.deepest > maxDepth || shape.mostAttributes > maxUndoRecordAttributesFor (numParams))
        return {};

    auto root = juce::parseXML (xml);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag) || ! attributeCountsWithin (*root, numParams))
        return {};

    return root;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& rootTag, int numParams)
{
    if (data == nullptr || sizeInBytes < headerSize + 1)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length < 1)
        return {};

    // The size is judged on what the header and the block offer, before a
    // byte is scanned or copied: parsing costs about twelve times the text.
    const auto* text = reinterpret_cast<const char*> (bytes + headerSize);
    const size_t available = juce::jmin ((size_t) length, (size_t) sizeInBytes - (size_t) headerSize);
    if (available > maxTextBytes)
        return {};

    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
    const size_t textLength = end != nullptr ? (size_t) (end - text) : available;

    juce::String xml;
    if (textLength == 0 || ! OutsideText::decode (text, textLength, xml))
        return {};

    return readDecodedText (xml, rootTag, numParams);
}

std::unique_ptr<juce::XmlElement> readText (const juce::String& xml, const juce::String& rootTag, int numParams)
{
    // A juce::String that JUCE built from outside bytes may hold overlong
    // forms, which the first trim or substring below would copy past its
    // buffer; such a text is refused as it stands, without a copy.
    const auto* raw = xml.toRawUTF8();
    const auto rawLength = std::strlen (raw);
    if (rawLength > maxTextBytes || ! OutsideText::isStrictUtf8 (raw, rawLength))
        return {};

    return readDecodedText (xml, rootTag, numParams);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> undoRecordToXml (const UndoRecord& r, int numParams)
{
    auto ui = std::make_unique<juce::XmlElement> ("ui");
    ui->setAttribute ("op", r.type);

    auto writeValues = [&]
    {
        for (int i = 0; i < numParams; ++i)
            ui->setAttribute (indexedName ("pv", i), formatValue (i < (int) r.values.size() ? r.values[(size_t) i] : 0.0f));
    };

    switch (r.type)
    {
        case UndoActionType::ParameterChange:
            ui->setAttribute ("pi", r.paramIndex);
            ui->setAttribute ("nv", formatValue (r.value));
            break;

        case UndoActionType::PresetSelection:
            ui->setAttribute ("pi", r.presetIndex);
            break;

        case UndoActionType::PresetValues:
            ui->setAttribute ("pn", r.presetName);
            ui->setAttribute ("ab", r.linked ? 1 : 0);
            if (! r.linked)
                writeValues();
            break;

        case UndoActionType::ABSwitch:
            ui->setAttribute ("is_b", r.isSlotB ? 1 : 0);
            break;

        case UndoActionType::CopyAToB:
        case UndoActionType::CopyBToA:
            ui->setAttribute ("ab", r.linked ? 1 : 0);
            if (! r.linked)
                writeValues();
            break;

        case UndoActionType::PresetRename:
            ui->setAttribute ("pn", r.presetName);
            break;

        case UndoActionType::MultiParameterChange:
        {
            ui->setAttribute ("n", (int) r.paramValues.size());
            int k = 0;
            for (const auto& [index, value] : r.paramValues)
            {
                ui->setAttribute (indexedName ("p", k), index);
                ui->setAttribute (indexedName ("v", k), formatValue (value));
                ++k;
            }
            break;
        }

        default:
            break;
    }

    return ui;
}

UndoRecord undoRecordFromXml (const juce::XmlElement& ui, int numParams, juce::uint32 now)
{
    const Attributes a (ui);

    UndoRecord r;
    r.clear (now);
    r.type = a.getInt ("op");

    auto readValues = [&]
    {
        r.values.resize ((size_t) juce::jmax (0, numParams));
        for (int i = 0; i < numParams; ++i)
            r.values[(size_t) i] = a.getNormalised (indexedName ("pv", i));
    };

    switch (r.type)
    {
        case UndoActionType::ParameterChange:
            r.paramIndex = a.getInt ("pi");
            r.value = a.getNormalised ("nv");
            break;

        case UndoActionType::PresetSelection:
            r.presetIndex = a.getInt ("pi");
            break;

        case UndoActionType::PresetValues:
            r.presetName = a.getString ("pn");
            r.linked = a.getFlag ("ab");
            if (! r.linked)
                readValues();
            break;

        case UndoActionType::ABSwitch:
            r.isSlotB = a.getFlag ("is_b");
            break;

        case UndoActionType::CopyAToB:
        case UndoActionType::CopyBToA:
            r.linked = a.getFlag ("ab");
            if (! r.linked)
                readValues();
            break;

        case UndoActionType::PresetRename:
            r.presetName = a.getString ("pn");
            break;

        case UndoActionType::MultiParameterChange:
        {
            // A list never holds more entries than there are parameters; the
            // count comes from outside and bounds nothing by itself.
            const int count = juce::jlimit (0, juce::jmax (0, numParams), a.getInt ("n"));
            for (int k = 0; k < count; ++k)
            {
                const int index = a.getInt (indexedName ("p", k));
                if (index >= 0 && index < numParams)
                    r.paramValues[index] = a.getNormalised (indexedName ("v", k));
            }
            break;
        }

        default:
            break;
    }

    return r;
}

void writeUndoHistory (const UndoHistory& history, juce::XmlElement& undo)
{
    const int count = history.getNumRecords();
    const int position = history.getUndoPosition();

    // "position" carries the undo position in every case, 0 included; the
    // "active" mark on the newest undoable record is what older readers use.
    undo.setAttribute ("position", position);

    for (int p = 0; p < count; ++p)
    {
        auto ui = undoRecordToXml (history.getRecord (p), history.getNumParams());
        if (p == position - 1)
            ui->setAttribute ("active", 1);

        undo.addChildElement (ui.release());
    }
}

void readUndoHistory (UndoHistory& history, const juce::XmlElement& undo)
{
    std::vector<const juce::XmlElement*> stored;
    for (auto* child : undo.getChildIterator())
        if (isTag (*child, "ui"))
            stored.push_back (child);

    const int total = (int) stored.size();

    // Only the newest records fit the ring; older ones would be pushed only
    // to be dropped again.
    const int kept = juce::jmin (total, UndoHistory::capacity - 1);
    const int firstKept = total - kept;

    // How many of the stored records can be undone: the stored position, or
    // for states that carry none the newest record marked active, or all.
    int undoable = total;
    juce::String text;
    const Attributes undoAttributes (undo);

    if (undoAttributes.find ("position", text))
    {
        undoable = juce::jlimit (0, total, NumberText::readLeadingInt (text));
    }
    else
    {
        for (int j = total; --j >= 0;)
        {
            if (Attributes (*stored[(size_t) j]).getFlag ("active"))
            {
                undoable = j + 1;
                break;
            }
        }
    }

    for (int j = firstKept; j < total; ++j)
        history.push (undoRecordFromXml (*stored[(size_t) j], history.getNumParams(), history.now()));

    history.setUndoPosition (history.getNumRecords() - (total - undoable));
}

//==============================================================================
bool loadUserPresets (ParamFrontEnd& frontEnd)
{
    auto& m = frontEnd.getManager();
    if (! loadUserPresetsFromFile (m, frontEnd.productSettingsFileName))
        return false;

    // They hold what the file holds, so none counts as modified.
    for (auto& preset : m.workingPresets)
        preset.modified = false;

    return true;
}

void writeParameterState (ParamFrontEnd& frontEnd, juce::XmlElement& root)
{
    auto& m = frontEnd.getManager();

    m.syncPresetState();
    m.writeStateToXml (root, true);

    auto* presets = root.createNewChildElement ("presets");
    presets->setAttribute ("active", m.presetNumberForSlot (m.currentPreset));

    for (int s = 0; s < m.getNumPresets(); ++s)
    {
        const auto& working = m.workingPresets[(size_t) s];
        if (! working.modified)
            continue;

        auto* preset = presets->createNewChildElement ("preset");
        preset->setAttribute ("_No_", m.presetNumberForSlot (s));
        preset->setAttribute ("_Name_", working.name);

        // The current slot's values are the live ones at the root.
        if (s != m.currentPreset)
            writePresetStateToXml (m, working, *preset, true);
    }

    writeABSlot (m, root, "A", 0, m.stateA);
    writeABSlot (m, root, "B", 1, m.stateB);

    writeUndoHistory (frontEnd.history, *root.createNewChildElement ("undo"));
}

void applyParameterState (ParamFrontEnd& frontEnd, const juce::XmlElement& root)
{
    auto& m = frontEnd.getManager();

    m.applyStateFromXml (root);

    if (auto* presets = findChildIgnoringCase (root, "presets"))
    {
        loadPresetFromStore (m, *presets, true);

        juce::String active;
        const int slot = findAttributeIgnoringCase (*presets, "active", active)
                           ? slotForActiveNumber (m, NumberText::readLeadingInt (active))
                           : 0;

        if (slot != m.currentPreset)
        {
            m.currentPreset = slot;
            m.currentPresetChanged = true;
        }
    }

    readABSlot (m, root, "A", 0, m.stateA);
    readABSlot (m, root, "B", 1, m.stateB);

    m.syncPresetState();
    m.presetLoaded = true;

    if (frontEnd.undoChanged)
    {
        if (auto* undo = findChildIgnoringCase (root, "undo"))
            readUndoHistory (frontEnd.history, *undo);

        frontEnd.undoChanged = true;
    }

    frontEnd.updateABIdentical();
    frontEnd.presetModifiedFlag = m.isCurrentPresetModified();
}

void resetParameterState (ParamFrontEnd& frontEnd)
{
    auto& m = frontEnd.getManager();

    for (int s = 0; s < m.getNumPresets(); ++s)
        m.workingPresets[(size_t) s] = m.storedPresets[(size_t) s];

    // The stored copies know only the factory presets; the user's own
    // presets come from the file, as they did when the instance was made.
    loadUserPresets (frontEnd);

    m.currentPreset = 0;
    m.activeSlot = 0;
    m.applyHeldValues (m.workingPresets[0]);
    m.stateA = m.workingPresets[0];
    m.stateB = m.workingPresets[0];
    m.abLinked = true;
}

} // namespace StateChunk
