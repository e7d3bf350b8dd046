/*
 * Owns a fixed number of parameter slots, each filled at most once by index. The global list also
 * reads and writes the parameter values as text in a local XML config file. loadFromFile records
 * the name, path and modification time, and creates the file from the current values when it is
 * absent. saveToFile merges the values into the existing document under a file lock, and save
 * records the new modification time.
 */
#include "framework/processor/ParamList.h"

#include "framework/processor/LocalData.h"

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
    // Ownership is taken first, so a rejected pointer is deleted on return. For example, calling
    // with index 3 twice keeps the first parameter and deletes the second.
    std::unique_ptr<Parameter> owned (p);

    if (index < 0 || index >= capacity || parameters[(size_t) index] != nullptr)
        return;

    parameters[(size_t) index] = std::move (owned);
}

void ParamList::setDefaultSnapLists()
{
    for (auto& p : parameters)
    {
        // The loop stops at the first empty slot, so parameters after a gap get no default snap
        // list.
        if (p == nullptr)
            break;

        // Only parameters with zero steps get the default snap values.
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
        // Empty slots come back as invalidParameter, and they are skipped along with parameters
        // flagged notInStates.
        if (&p == &invalidParameter || (p.getFlags() & ParameterFlags::notInStates) != 0)
            continue;

        const auto tag = p.getId();
        juce::XmlElement* element = nullptr;

        for (auto* child : root.getChildIterator())
        {
            // Tags match without regard to case, and the first match is used.
            if (child->getTagName().equalsIgnoreCase (tag))
            {
                element = child;
                break;
            }
        }

        if (element != nullptr)
        {
            // Text children are removed from the back so the indices stay valid. Other child
            // elements are kept, and the current text is then appended.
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
}

void GlobalParamList::loadFromFile (const juce::String& name)
{
    const juce::File file (getLocalDataFile (name));
    fileName = name;
    filePath = file.getFullPathName();

    if (! file.existsAsFile())
    {
        if (saveToFile (name))
            fileModTime = file.getLastModificationTime().toMilliseconds();
        return;
    }

    const auto doc = parseConfigFile (file, false);
    fileModTime = file.getLastModificationTime().toMilliseconds();

    // An unreadable file, a wrong root or a zero capacity leaves every value unchanged, though the
    // modification time is still recorded.
    if (doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag) || capacity == 0)
        return;

    for (int i = 0; i < capacity; ++i)
    {
        auto& p = getParameter (i);
        if (&p == &invalidParameter)
            continue;

        // Parameters missing from the file keep their current values.
        if (auto* element = findChildIgnoringCase (*doc, p.getId()))
            p.setFromText (element->getAllSubText().trim());
    }
}

bool GlobalParamList::saveToFile (const juce::String& name)
{
    if (! ensureLocalDataFolder())
        return false;

    const juce::File file (getLocalDataFile (name));
    const ScopedDataFileLock lock (file);

    auto doc = parseConfigFile (file, false);
    // An unparseable file or one with another root is replaced by a fresh root, and its old
    // content is dropped.
    if (doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag))
        doc = std::make_unique<juce::XmlElement> (configRootTag);

    writeValuesToXml (*doc);
    return writeConfigDocument (*doc, file);
}

bool GlobalParamList::save()
{
    // A failed save leaves fileModTime unchanged.
    if (! saveToFile (fileName))
        return false;

    fileModTime = juce::File (getLocalDataFile (fileName)).getLastModificationTime().toMilliseconds();
    return true;
}
