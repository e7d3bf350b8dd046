/*
 * Holds parameters in fixed slots owned by the list and, for the machine-wide settings, keeps them
 * in step with a file shared between processes. Loading reads each setting from the element named
 * by its id. Saving re-reads the file under its lock and writes only the settings whose text
 * differs from fileTexts, the snapshot taken at the last successful read or write, so values other
 * processes changed meanwhile are adopted. loadFromFile should come first, since it sets the
 * fileName that save uses.
 */
#include "framework/processor/parameters/ParamList.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/support/XmlLookups.h"

// A negative capacity gives an empty list. Every slot starts empty, and getParameter answers
// invalidParameter for it.
ParamList::ParamList (int capacityToUse)
    : capacity (juce::jmax (0, capacityToUse)),
      parameters ((size_t) juce::jmax (0, capacityToUse))
{
}

ParamList::~ParamList()
{
    // In index order, as the parameters were built.
    for (auto& p : parameters)
        p.reset();
}

void ParamList::setParameter (int index, Parameter* p)
{
    std::unique_ptr<Parameter> owned (p);

    if (index < 0 || index >= capacity || parameters[(size_t) index] != nullptr)
        return;

    parameters[(size_t) index] = std::move (owned);
}

void ParamList::setDefaultSnapLists()
{
    for (auto& p : parameters)
    {
        if (p == nullptr)
            break;

        // Base parameters report 0 steps, so 0 marks a continuous one. The walk stops at the first
        // empty slot, so parameters after a gap get no default list.
        if (p->getNumSteps() == 0)
            p->setDefaultSnapValues();
    }
}

//==============================================================================
GlobalParamList::GlobalParamList (int capacityToUse)
    : ParamList (capacityToUse)
{
}

GlobalParamList::~GlobalParamList() = default;

void GlobalParamList::writeValuesToXml (juce::XmlElement& root) const
{
    for (int i = 0; i < capacity; ++i)
    {
        const auto& p = getParameter (i);
        // Empty slots answer invalidParameter, which is never written.
        if (&p == &invalidParameter || (p.getFlags() & ParameterFlags::notInStates) != 0)
            continue;

        writeValueToXml (root, p);
    }
}

void GlobalParamList::writeValueToXml (juce::XmlElement& root, const Parameter& p)
{
    const auto tag = p.getId();

    if (auto* element = findChildIgnoringCase (root, tag))
    {
        // Walks backwards so that removing a text child does not shift the children still to
        // visit. Element children and attributes stay.
        for (int c = element->getNumChildElements(); --c >= 0;)
            if (element->getChildElement (c)->isTextElement())
                element->removeChildElement (element->getChildElement (c), true);

        element->addTextElement (p.getText());
    }
    else
    {
        root.createNewChildElement (tag)->addTextElement (p.getText());
    }
}

void GlobalParamList::rememberFileTexts()
{
    fileTexts.resize ((size_t) capacity);
    // An empty slot records the text of invalidParameter; saveToFile skips that slot, so the entry
    // is never compared.
    for (int i = 0; i < capacity; ++i)
        fileTexts[(size_t) i] = getParameter (i).getText();
}

void GlobalParamList::loadFromFile (const juce::String& name)
{
    const juce::File file (getLocalDataFile (name));
    fileName = name;
    filePath = file.getFullPathName();

    if (! ensureLocalDataFolder())
        return;

    // Whether the file exists and what it holds are decided under its lock:
    // checked outside it, several processes starting together each found no
    // file and each wrote its own machine id.
    const ScopedDataFileLock lock (file);

    if (! file.exists())
    {
        // With no snapshot, saveToFile counts every setting as changed here and writes them all.
        fileTexts.clear();
        if (saveToFile (name))
            fileModTime = file.getLastModificationTime().toMilliseconds();
        return;
    }

    const auto doc = parseConfigFile (file, false);
    fileModTime = file.getLastModificationTime().toMilliseconds();

    // An unreadable or foreign file leaves every value and the snapshot as they were, though its
    // time is recorded.
    if (doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag) || capacity == 0)
        return;

    for (int i = 0; i < capacity; ++i)
    {
        auto& p = getParameter (i);
        if (&p == &invalidParameter)
            continue;

        if (auto* element = findChildIgnoringCase (*doc, p.getId()))
            p.setFromText (element->getAllSubText().trim());
    }

    rememberFileTexts();
}

bool GlobalParamList::saveToFile (const juce::String& name)
{
    if (! ensureLocalDataFolder())
        return false;

    const juce::File file (getLocalDataFile (name));
    const ScopedDataFileLock lock (file);

    auto doc = parseConfigFile (file, false);
    const bool replaced = doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag);
    if (replaced)
        doc = std::make_unique<juce::XmlElement> (configRootTag);

    // No snapshot yet, or one of another size, means every setting counts as changed. Example:
    // snapshot x=1, y=4; this process set x to 2 while another wrote y=5; x=2 is written and y
    // takes 5.
    const bool knowsFile = (int) fileTexts.size() == capacity;

    for (int i = 0; i < capacity; ++i)
    {
        auto& p = getParameter (i);
        if (&p == &invalidParameter || (p.getFlags() & ParameterFlags::notInStates) != 0)
            continue;

        const bool changedHere = ! knowsFile || p.getText() != fileTexts[(size_t) i];
        auto* element = findChildIgnoringCase (*doc, p.getId());

        if (changedHere || element == nullptr)
            writeValueToXml (*doc, p);
        else
            p.setFromText (element->getAllSubText().trim()); // another process's value stays and is taken
    }

    // On failure the snapshot stays, so this process's changes still count as changed at the next
    // save.
    if (! writeConfigDocument (*doc, file))
        return false;

    rememberFileTexts();
    return true;
}

bool GlobalParamList::save()
{
    if (! saveToFile (fileName))
        return false;

    fileModTime = juce::File (getLocalDataFile (fileName)).getLastModificationTime().toMilliseconds();
    return true;
}
