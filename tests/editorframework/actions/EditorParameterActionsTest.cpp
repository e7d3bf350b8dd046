// The editor's writes of several parameters at once: each tells the host
// about every parameter it changed (a host's automation lanes and generic
// views follow), and one that finds nothing to do tells it nothing.
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/desktop/EditorServices.h"
#include "framework/editor/actions/StateCode.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
using Processor = QuellwoodLabsTemplateAudioProcessor;

/** A host as the plug-in wrappers see one: it hears parameter changes
    through the processor's listeners and counts them. */
struct CountingHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++notifications[index];
        lastValue[index] = value;
    }

    // Whole-processor change messages are counted separately from parameter notifications.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }

    // The sum of every per-parameter count, so the test can require that nothing at all was heard.
    int total() const
    {
        int n = 0;
        for (const auto& entry : notifications)
            n += entry.second;
        return n;
    }

    void reset()
    {
        notifications.clear();
        lastValue.clear();
        displayUpdates = 0;
    }

    std::map<int, int> notifications;
    std::map<int, float> lastValue;
    int displayUpdates = 0;
};

// Normalised value of each parameter, by index from 0 to paramCount, for comparing states before
// and after an action.
std::vector<float> liveValues (Processor& p)
{
    std::vector<float> v;
    for (int i = 0; i < paramCount; ++i)
        v.push_back (p.getManager().getParameter (i).getValue());
    return v;
}

/** Edits from the window, one undo record each. */
void edit (Processor& p, std::initializer_list<std::pair<int, double>> plainValues)
{
    // Converts each plain value to its normalised form and sets it as an editor edit, which adds
    // one undo record per pair.
    for (const auto& [index, plain] : plainValues)
    {
        auto& param = p.getManager().getParameter (index);
        p.setParameterFromEditor (index, param.toNormalised (plain));
    }
}

// Indices of the gain of band 0, the frequency of band 1 and the Q of band 2.
const int gain1 = bandParam (0, paramBandGain);
const int freq2 = bandParam (1, paramBandFrequency);
const int q3 = bandParam (2, paramBandQ);
} // namespace

TEST (EditorParameterActions, TheHostHearsEveryParameterAMultiParameterWriteChanges)
{
    using Action = std::function<bool (Processor&)>;
    // set-up prepares the state before the host listens; action is the step under test, and
    // actions that return nothing are wrapped to return true.
    struct Case
    {
        const char* what;
        std::function<void (Processor&)> setUp;
        Action action;
    };

    namespace A = EditorParameterActions;

    const Case cases[] = {
        { "paste of a state code", [] (Processor&) {},
          [] (Processor& p)
          {
              // A second processor is edited, and its state code is pasted into p, so several
              // parameters change at once.
              Processor other;
              edit (other, { { gain1, 6.0 }, { freq2, 2500.0 }, { q3, 3.0 } });
              return A::pasteStateCode (p, StateCode::write (other.getFrontEnd()));
          } },
        { "undo of a paste",
          [] (Processor& p)
          {
              Processor other;
              edit (other, { { gain1, -4.0 }, { freq2, 900.0 } });
              A::pasteStateCode (p, StateCode::write (other.getFrontEnd()));
          },
          [] (Processor& p) { return A::undo (p); } },
        { "redo of a paste",
          [] (Processor& p)
          {
              Processor other;
              edit (other, { { gain1, -4.0 }, { freq2, 900.0 } });
              A::pasteStateCode (p, StateCode::write (other.getFrontEnd()));
              A::undo (p);
          },
          [] (Processor& p) { return A::redo (p); } },
        { "next preset", [] (Processor&) {}, [] (Processor& p) { return A::stepPreset (p, true); } },
        { "previous preset", [] (Processor& p) { A::selectPreset (p, 4); },
          [] (Processor& p) { return A::stepPreset (p, false); } },
        { "preset list selection", [] (Processor&) {}, [] (Processor& p) { A::selectPreset (p, 3); return true; } },
        { "reset to the stored preset", [] (Processor& p) { edit (p, { { gain1, 9.0 }, { q3, 2.5 } }); },
          [] (Processor& p) { A::revertPreset (p); return true; } },
        { "A/B switch",
          [] (Processor& p)
          {
              A::copyAToB (p); // A and B are no longer linked
              edit (p, { { gain1, 5.0 }, { freq2, 4000.0 } });
          },
          [] (Processor& p) { A::switchAB (p); return true; } },
        { "copy B to A while A is live",
          [] (Processor& p)
          {
              A::copyAToB (p); // B holds the preset's values
              edit (p, { { gain1, -7.0 }, { q3, 4.0 } });
          },
          [] (Processor& p) { A::copyBToA (p); return true; } },
        { "copy A to B while B is live",
          [] (Processor& p)
          {
              A::copyAToB (p);
              // After the switch, B is live, so the edits land in B and the final copy goes from A
              // into the live slot.
              A::switchAB (p);
              edit (p, { { gain1, 8.0 }, { freq2, 300.0 } });
          },
          [] (Processor& p) { A::copyAToB (p); return true; } },
    };

    // A fresh processor and host for each case, so no case sees counts or state left by another.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor p;
        CountingHost host;

        c.setUp (p);
        p.notifyHostOfChangedParameters(); // whatever the set-up left to tell
        // The listener is added only after the flush, so only the action's own notifications are
        // counted.
        p.addListener (&host);

        const auto before = liveValues (p);
        ASSERT_TRUE (c.action (p));
        const auto after = liveValues (p);

        int changed = 0;
        for (int i = 0; i < paramCount; ++i)
        {
            // Only parameters whose value changed are checked; unchanged ones may be told or not.
            if (before[(size_t) i] == after[(size_t) i])
                continue;

            ++changed;
            EXPECT_GE (host.notifications[i], 1) << p.getManager().getParameter (i).getId();
            // The last notification must carry the final value, so a host left following an
            // intermediate value would fail.
            EXPECT_EQ (host.lastValue[i], after[(size_t) i]) << p.getManager().getParameter (i).getId();
        }

        // More than one change is required, so each case really is a multi-parameter write.
        EXPECT_GT (changed, 1);
        // After the action no parameter may still carry the host change flag, that is, be left for
        // a later flush.
        for (int i = 0; i < paramCount; ++i)
            EXPECT_FALSE (p.getManager().getParameter (i).hasChanged (ParameterChangeMask::host)) << i;

        p.removeListener (&host);
    }
}

TEST (EditorParameterActions, ACopyIntoTheSlotNotLiveLeavesNothingUntold)
{
    // The toolbar's copy buttons copy the live slot into the other one: no
    // live value changes, and no parameter is left marked for the host.
    namespace A = EditorParameterActions;
    Processor p;
    // The first copy unlinks the slots, and the edit then makes the live slot differ from the
    // other one.
    A::copyAToB (p);
    edit (p, { { gain1, 3.0 } });
    p.notifyHostOfChangedParameters();

    const auto before = liveValues (p);
    // Copying the live slot into the other one changes no live value and leaves the slots
    // identical.
    A::copyAToB (p);
    EXPECT_EQ (liveValues (p), before);
    EXPECT_TRUE (p.getFrontEnd().abIdentical.load());
    for (int i = 0; i < paramCount; ++i)
        EXPECT_FALSE (p.getManager().getParameter (i).hasChanged (ParameterChangeMask::host)) << i;
}

TEST (EditorParameterActions, StepsThatFindNothingToDoTellTheHostNothing)
{
    namespace A = EditorParameterActions;
    Processor p;
    p.notifyHostOfChangedParameters();

    CountingHost host;
    p.addListener (&host);
    const int records = p.getFrontEnd().history.getNumRecords();

    // A fresh processor has nothing to undo or redo, no preset before the first one, and this text
    // is not a code; each call returns false.
    EXPECT_FALSE (A::undo (p));
    EXPECT_FALSE (A::redo (p));
    EXPECT_FALSE (A::stepPreset (p, false)); // the first preset has none before it
    EXPECT_FALSE (A::pasteStateCode (p, "no code here"));

    EXPECT_EQ (host.total(), 0);
    // Not even a whole-processor change message may reach the host.
    EXPECT_EQ (host.displayUpdates, 0);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records);
    p.removeListener (&host);
}

TEST (EditorParameterActions, PresetStepsSkipEmptyUserSlotsAndDoNotWrap)
{
    namespace A = EditorParameterActions;
    Processor p;
    auto& m = p.getManager();

    // From the last factory preset with every user slot empty there is no next.
    A::selectPreset (p, m.numFactoryPresets - 1);
    // Counted after the selection, so a failed step must add no record.
    const int records = p.getFrontEnd().history.getNumRecords();
    EXPECT_FALSE (A::stepPreset (p, true));
    EXPECT_EQ (m.currentPreset, m.numFactoryPresets - 1);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records);

    // A user slot in use further on is reached over the empty ones.
    const int used = m.numFactoryPresets + 3;
    // Marks a user slot as used by setting its flag directly; the three user slots before it stay
    // empty.
    m.workingPresets[(size_t) used].hasContent = true;
    // The step skips the empty user slots at numFactoryPresets, +1 and +2 and lands on +3, adding
    // one undo record.
    EXPECT_TRUE (A::stepPreset (p, true));
    EXPECT_EQ (m.currentPreset, used);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records + 1);

    // And back over them again.
    EXPECT_TRUE (A::stepPreset (p, false));
    EXPECT_EQ (m.currentPreset, m.numFactoryPresets - 1);

    A::selectPreset (p, 0);
    // The first preset has no previous one and no wrap to the end, so the step fails and the
    // current preset stays at 0.
    EXPECT_FALSE (A::stepPreset (p, false));
    EXPECT_EQ (m.currentPreset, 0);
}

namespace
{
/** Every parameter at a value of its own, set directly (no undo record). */
void scramble (Processor& p, int seed)
{
    // A seeded generator, so the same seed always gives the same values and two processors
    // scrambled with seed 5 start out equal.
    juce::Random random (seed);
    for (int i = 0; i < paramCount; ++i)
        p.getManager().getParameter (i).setValue (true, random.nextFloat());
}

/** The code with one attribute's text replaced. */
juce::String withText (const juce::String& code, const juce::String& id, const juce::String& text)
{
    // The key starts with a space and ends with =", so it matches a whole attribute name; for
    // example, bandGain_1 does not match bandGain_10. The text between the opening quote and the
    // next quote is replaced, so for a key a with text x, a="1" becomes a="x".
    const auto key = " " + id + "=\"";
    const int start = code.indexOf (key) + key.length();
    const int end = code.indexOfChar (start, '"');
    return code.substring (0, start) + text + code.substring (end);
}
} // namespace

TEST (EditorParameterActions, APastedCodeWithUnreadableValuesKeepsThoseAndLoadsTheRest)
{
    namespace A = EditorParameterActions;

    struct Case
    {
        const char* what;
        int index;
        const char* text;
        // For the out-of-range case, the expected value is whatever the parameter's toNormalised
        // gives for 99, which is the end of its range.
        bool kept; // false: the text reads (the parameter takes it)
    };

    const Case cases[] = {
        { "not a number", gain1, "abc", true },
        { "not a number", gain1, "nan", true },
        { "infinite", freq2, "inf", true },
        { "infinite", freq2, "-inf", true },
        { "beyond a double", q3, "1e999", true },
        { "a label the list lacks", paramQuality, "Ultra", true },
        { "a band type the list lacks", bandParam (3, paramBandType), "Wobble", true },
        { "empty", bandParam (0, paramBandThreshold), "", true },
        { "beyond the range: read as the nearest end", gain1, "99", false },
    };

    Processor source;
    scramble (source, 21);
    // The source is scrambled with seed 21 and each test processor with seed 5, so a successful
    // paste changes nearly every value.
    const auto good = StateCode::write (source.getFrontEnd());

    // What the good code gives, loaded whole.
    Processor whole;
    // The reference result: the same start state with the undamaged code pasted, giving every
    // value each damaged paste should reach.
    scramble (whole, 5);
    ASSERT_TRUE (A::pasteStateCode (whole, good));
    const auto wanted = liveValues (whole);

    for (const auto& c : cases)
    {
        // The parameter id is read from a temporary processor; only its name is needed here.
        const auto id = Processor().getManager().getParameter (c.index).getId();
        SCOPED_TRACE (juce::String (c.what) + ": " + id + "=\"" + c.text + "\"");

        Processor p;
        scramble (p, 5);
        A::tellHost (p); // ranges that follow other parameters settle
        const auto before = liveValues (p);
        const int records = p.getFrontEnd().history.getNumRecords();

        FakeClipboard clipboard;
        clipboard.text = withText (good, id, c.text);
        // Returns the notice text; an empty string means nothing needed to be said.
        const auto notice = A::pasteFromClipboard (p, clipboard);

        const auto after = liveValues (p);
        // Every other parameter must reach the same value as the undamaged paste, so one
        // unreadable attribute does not block the rest.
        for (int i = 0; i < paramCount; ++i)
        {
            if (i == c.index)
                continue;

            EXPECT_EQ (after[(size_t) i], wanted[(size_t) i]) << p.getManager().getParameter (i).getId();
        }

        // A code is loaded as a stored preset is, without a word: only a
        // paste that changes nothing says why.
        EXPECT_EQ (notice, "");

        const auto expected = c.kept ? before[(size_t) c.index] : p.getManager().getParameter (c.index).toNormalised (99.0);
        EXPECT_EQ (after[(size_t) c.index], expected);

        // One step, which takes the whole paste back.
        EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records + 1);
        // One undo takes back the whole paste, including the parameters that depend on others, and
        // returns every value to where it was before.
        ASSERT_TRUE (A::undo (p));
        EXPECT_EQ (liveValues (p), before);
    }

    // Many kept values: every readable one is still applied.
    auto damaged = withText (good, "qualityParam", "Ultra");
    for (const auto* id : { "bandType_1", "bandType_2", "bandType_3", "bandType_4" })
        damaged = withText (damaged, id, "Wobble");

    Processor p;
    scramble (p, 5);
    A::tellHost (p);
    const auto before = liveValues (p);
    FakeClipboard clipboard;
    clipboard.text = damaged;
    EXPECT_EQ (A::pasteFromClipboard (p, clipboard), "");

    const auto after = liveValues (p);
    for (int i = 0; i < paramCount; ++i)
    {
        const auto id = p.getManager().getParameter (i).getId();
        // Only the damaged attributes keep their old values; every other parameter takes the
        // pasted value.
        const bool unreadable = id == "qualityParam" || id.startsWith ("bandType_");
        EXPECT_EQ (after[(size_t) i], unreadable ? before[(size_t) i] : wanted[(size_t) i]) << id;
    }
}

TEST (EditorParameterActions, APasteThatLoadsNothingSaysWhyAndTellsTheHostNothing)
{
    namespace A = EditorParameterActions;
    namespace N = A::PasteNotice;

    Processor other;
    scramble (other, 3);
    const auto good = StateCode::write (other.getFrontEnd());
    const juce::String words ("lorem ipsum dolor sit amet ");

    // An empty text, plain words or another root tag give noCode; a proper root whose attributes
    // are all unknown or unreadable gives nothing readable; and an over-long text gives tooLarge
    // even though a good code follows it.
    const std::pair<juce::String, const char*> cases[] = {
        { "", N::noCode },
        { "just some words", N::noCode },
        { good.replace ("<ZMKVell", "<OtherProduct"), N::noCode },
        { "<ZMKVell unknown=\"1\"/>", N::nothingReadable },
        { "<ZMKVell bandGain_1=\"nan\" qualityParam=\"Ultra\"/>", N::nothingReadable },
        // A code at the end of a text too long to search.
        { juce::String::repeatedString (words, StateCode::maxTextLength / words.length() + 1) + good, N::tooLarge },
    };

    for (const auto& [text, wanted] : cases)
    {
        SCOPED_TRACE (text.substring (0, 100));
        Processor p;
        scramble (p, 8);
        // Flushes the scramble's changes before listening, so any notification counted afterwards
        // could only come from the paste.
        p.notifyHostOfChangedParameters();
        CountingHost host;
        p.addListener (&host);
        const auto before = liveValues (p);
        const int records = p.getFrontEnd().history.getNumRecords();

        FakeClipboard clipboard;
        clipboard.text = text;
        // Each failure returns its notice, changes no value, adds no undo record and sends the
        // host nothing.
        EXPECT_EQ (A::pasteFromClipboard (p, clipboard), wanted);

        EXPECT_EQ (liveValues (p), before);
        EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records);
        EXPECT_EQ (host.total(), 0);
        p.removeListener (&host);
    }
}
