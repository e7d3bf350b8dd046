/*
 * Keeps one process-wide list of editor pointers, each paired with a registration number that only
 * grows, behind a single recursive lock that every function takes. contains matches pointer and
 * number together, so an old number fails even when a new editor takes a reused address.
 */
#include "framework/editor/base/EditorRegistry.h"

#include <algorithm>

namespace
{
struct Entry
{
    QuellwoodLabsEditor* editor;
    juce::uint64 id;
};

struct Registry
{
    RecursivePriorityMutex lock;
    std::vector<Entry> entries;
    juce::uint64 lastId = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

juce::uint64 EditorRegistry::add (QuellwoodLabsEditor* editor)
{
    auto& r = registry();
    const ScopedLock sl (r.lock);

    // remove takes the same lock again, which works only because it is recursive. Afterwards the
    // pointer has no older entry, so an editor is never listed twice.
    remove (editor);
    r.entries.push_back ({ editor, ++r.lastId });
    return r.lastId;
}

void EditorRegistry::remove (QuellwoodLabsEditor* editor)
{
    auto& r = registry();
    const ScopedLock sl (r.lock);

    r.entries.erase (std::remove_if (r.entries.begin(), r.entries.end(),
                                     [editor] (const Entry& e) { return e.editor == editor; }),
                     r.entries.end());
}

bool EditorRegistry::contains (const QuellwoodLabsEditor* editor, juce::uint64 id)
{
    auto& r = registry();
    const ScopedLock sl (r.lock);

    return std::any_of (r.entries.begin(), r.entries.end(),
                        [editor, id] (const Entry& e) { return e.editor == editor && e.id == id; });
}

std::vector<QuellwoodLabsEditor*> EditorRegistry::getEditors()
{
    auto& r = registry();
    const ScopedLock sl (r.lock);

    std::vector<QuellwoodLabsEditor*> editors;

    for (auto& e : r.entries)
        editors.push_back (e.editor);

    return editors;
}

int EditorRegistry::size()
{
    auto& r = registry();
    const ScopedLock sl (r.lock);
    return (int) r.entries.size();
}

RecursivePriorityMutex& EditorRegistry::getLock()
{
    return registry().lock;
}
