#pragma once

#include "framework/processor/parameters/Parameter.h"

#include <memory>
#include <vector>

/** Owning, fixed-capacity array of parameters, filled once by index right
    after construction and addressed by index for the rest of its life. A bad
    index never yields a null parameter: it yields invalidParameter. */
class ParamList
{
public:
    explicit ParamList (int capacity);
    virtual ~ParamList();

    /** Takes p into slot index. The list always takes ownership: a parameter
        it cannot store (index outside the list, or a slot already filled, so
        that references handed out earlier stay valid) is destroyed at once. */
    virtual void setParameter (int index, Parameter* p);

    Parameter& getParameter (int index) const noexcept
    {
        if (index >= 0 && index < capacity && parameters[(size_t) index] != nullptr)
            return *parameters[(size_t) index];

        return invalidParameter;
    }

    /** Gives every continuous parameter its default snap list, walking in
        index order up to the first empty slot (what each list builder does
        once after filling the list). */
    void setDefaultSnapLists();

    const int capacity;

private:
    std::vector<std::unique_ptr<Parameter>> parameters;

    JUCE_DECLARE_NON_COPYABLE (ParamList)
};

/** The machine-wide settings shared by all of the maker's plug-ins, with the
    file they live in. */
class GlobalParamList : public ParamList
{
public:
    explicit GlobalParamList (int capacity = 7);
    ~GlobalParamList() override;

    /** Writes each setting (flag 0x400 excepted) as a child element of root
        named by its id, holding its value text; an existing element keeps
        its element children and only has its text replaced. */
    void writeValuesToXml (juce::XmlElement& root) const;

    /** Sets the settings from the file (each from the text of the element
        named by its id; others keep their values) and caches the file's path
        and time. A missing file is written with the current values. Both
        under the file's lock, so that of several processes starting at once
        exactly one creates the file and every other reads what it wrote
        (its machine id above all). */
    void loadFromFile (const juce::String& name);

    /** Writes the values into the file, keeping every other element in it
        (other plug-ins of the maker keep theirs there). Under the file's lock
        the file is read again and only the settings this list changed since
        it last read or wrote the file are written (with those the file lacks);
        every other setting takes the file's value, which another process may
        have changed meanwhile. A missing, unreadable or foreign file is
        replaced by a new document with every value. False when the file
        could not be written; the previous file is then intact. */
    bool saveToFile (const juce::String& name);

    /** saveToFile with fileName; on success caches the new file time so the
        editor does not re-read its own write. */
    bool save();

    juce::String fileName;
    juce::String filePath;
    juce::int64 fileModTime = 0;
    juce::int64 lastModTimeCheck = 0;

private:
    /** Writes one setting's value text into root (see writeValuesToXml). */
    static void writeValueToXml (juce::XmlElement& root, const Parameter& p);

    /** Each setting's text as the file held it when this list last read or
        wrote it: what differs from it now is what this process changed. */
    void rememberFileTexts();

    std::vector<juce::String> fileTexts;
};
