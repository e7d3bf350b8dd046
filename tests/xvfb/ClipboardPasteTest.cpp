// Pasting the state code from the desktop's clipboard: another program owns
// the CLIPBOARD selection (a connection and a window of its own, answering on
// a thread as any X client does), and the editor's paste reads that selection
// alone, in pieces when it is long, within its byte limit, and never makes
// text of ill-formed bytes.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/actions/StateCode.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

// After every JUCE header (Xlib's macros).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace
{
using P = TestProductProcessor;
namespace N = EditorParameterActions::PasteNotice;

/** How a SelectionOwner answers. */
struct OwnerOptions
{
    bool utf8 = true;
    bool latin1 = true;
    bool answers = true;
    size_t pieceThreshold = 256 * 1024;
    size_t pieceSize = 64 * 1024;
    long announcedSize = -1; ///< the INCR announcement; -1: the true size
};

/** Another program holding a selection: it answers TARGETS, UTF8_STRING and
    STRING (as told) with the bytes it was given, as they are; a text longer
    than pieceThreshold goes in pieces (INCR), each sent when the requestor
    has deleted the one before. */
class SelectionOwner
{
public:
    SelectionOwner (const char* selectionName, std::string text, OwnerOptions o = {})
        : bytes (std::move (text)), options (o)
    {
        display = XOpenDisplay (nullptr);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        selection = XInternAtom (display, selectionName, False);
        targets = XInternAtom (display, "TARGETS", False);
        utf8String = XInternAtom (display, "UTF8_STRING", False);
        incr = XInternAtom (display, "INCR", False);

        XSetSelectionOwner (display, selection, window, CurrentTime);
        XSync (display, False);
        owning = XGetSelectionOwner (display, selection) == window;

        thread = std::thread ([this] { serve(); });
    }

    ~SelectionOwner()
    {
        stop = true;
        thread.join();
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool owning = false;

private:
    void serve()
    {
        while (! stop)
        {
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&fd, 1, 20);

            while (XPending (display) > 0)
            {
                XEvent e;
                XNextEvent (display, &e);

                if (e.type == SelectionRequest)
                    answer (e.xselectionrequest);
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete && pieceRequestor != 0
                         && e.xproperty.window == pieceRequestor && e.xproperty.atom == pieceProperty)
                    sendPiece();
            }
        }
    }

    void answer (const XSelectionRequestEvent& request)
    {
        if (! options.answers)
            return;

        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;

        if (request.target == targets)
        {
            const Atom offered[] = { targets, utf8String, XA_STRING };
            XChangeProperty (display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (offered), 3);
            reply.property = request.property;
        }
        else if ((request.target == utf8String && options.utf8) || (request.target == XA_STRING && options.latin1))
        {
            if (bytes.size() > options.pieceThreshold)
            {
                // Announce the size and wait for the requestor to delete the
                // announcement, which asks for the first piece.
                XSelectInput (display, request.requestor, PropertyChangeMask);
                const long size = options.announcedSize >= 0 ? options.announcedSize : (long) bytes.size();
                XChangeProperty (display, request.requestor, request.property, incr, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (&size), 1);
                pieceRequestor = request.requestor;
                pieceProperty = request.property;
                pieceType = request.target;
                sent = 0;
            }
            else
            {
                XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (bytes.data()), (int) bytes.size());
            }

            reply.property = request.property;
        }

        XSendEvent (display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*> (&reply));
        XFlush (display);
    }

    void sendPiece()
    {
        const auto n = std::min (options.pieceSize, bytes.size() - sent);
        XChangeProperty (display, pieceRequestor, pieceProperty, pieceType, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (bytes.data() + sent), (int) n);
        sent += n;

        // The empty piece after the last ends the text.
        if (n == 0)
        {
            XSelectInput (display, pieceRequestor, NoEventMask);
            pieceRequestor = 0;
        }

        XFlush (display);
    }

    const std::string bytes;
    const OwnerOptions options;
    Display* display = nullptr;
    ::Window window = 0;
    Atom selection = 0, targets = 0, utf8String = 0, incr = 0;
    std::atomic<bool> stop { false };
    std::thread thread;

    ::Window pieceRequestor = 0;
    Atom pieceProperty = 0, pieceType = 0;
    size_t sent = 0;
};

std::string bytesOf (const juce::String& text)
{
    return text.toStdString();
}

/** Words of about the given size in bytes. */
std::string filler (size_t size)
{
    const std::string words = "lorem ipsum dolor sit amet ";
    std::string s;
    s.reserve (size + words.size());
    while (s.size() < size)
        s += words;
    return s;
}

/** Bytes another program holds on the clipboard, and what pasting them
    gives: the offered code loaded (notice nullptr), or that notice with
    nothing changed. */
struct Offer
{
    const char* what;
    std::string bytes;
    OwnerOptions options;
    const char* notice;
};

class ClipboardPaste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto services = EditorServices::createSystem();
        services->setLauncher (std::make_unique<RecordingLauncher>());
        editor = std::make_unique<TestProductEditor> (processor, std::move (services));

        // Another state to paste: the one the other program offers.
        P other;
        other.setPlainValue (P::gain, 6.5);
        other.setPlainValue (P::freq, 3300.0);
        offered = StateCode::write (other.getFrontEnd());

        processor.setPlainValue (P::gain, -2.0);
        processor.setPlainValue (P::freq, 500.0);
        own = StateCode::write (processor.getFrontEnd());
    }

    void TearDown() override
    {
        editor.reset();
        MessagePump::forMs (20);
    }

    /** Pastes as the menu's "Paste State" does; the banner's text, empty when none is shown. */
    juce::String paste()
    {
        editor->removeBanner();
        QuellwoodLabsEditor::handleMenuResult (PresetMenuId::pasteState, editor.get());
        return editor->banner != nullptr ? editor->banner->getText() : juce::String();
    }

    juce::String state() { return StateCode::write (processor.getFrontEnd()); }

    void pasteOffer (const Offer& c)
    {
        SCOPED_TRACE (c.what);
        processor.setPlainValue (P::gain, -2.0);
        processor.setPlainValue (P::freq, 500.0);
        ASSERT_EQ (state(), own);

        const SelectionOwner clipboard ("CLIPBOARD", c.bytes, c.options);
        ASSERT_TRUE (clipboard.owning);

        EXPECT_EQ (paste(), c.notice == nullptr ? "" : c.notice);
        EXPECT_EQ (state(), c.notice == nullptr ? offered : own);
    }

    /** Leaves the clipboard without an owner. */
    static void emptyClipboard()
    {
        SelectionOwner leaving ("CLIPBOARD", "");
    }

    P processor;
    std::unique_ptr<TestProductEditor> editor;
    juce::String offered, own;
};
} // namespace

TEST_F (ClipboardPaste, TakesTheClipboardOfAnotherProgramAndNeverThePrimarySelection)
{
    P third;
    third.setPlainValue (P::gain, -9.0);
    const SelectionOwner primary ("PRIMARY", bytesOf (StateCode::write (third.getFrontEnd())));
    ASSERT_TRUE (primary.owning);

    {
        const SelectionOwner clipboard ("CLIPBOARD", bytesOf ("Here it is: " + offered + "\n"));
        ASSERT_TRUE (clipboard.owning);

        EXPECT_EQ (paste(), "");
        EXPECT_EQ (state(), offered);
    }

    // With nobody holding the clipboard, the primary selection's code is
    // still not taken.
    emptyClipboard();
    processor.setPlainValue (P::gain, 1.0);
    const auto before = state();
    EXPECT_EQ (paste(), N::noCode);
    EXPECT_EQ (state(), before);
}

TEST_F (ClipboardPaste, LongTextsComeInPiecesUpToTheLimit)
{
    OwnerOptions lying;
    lying.announcedSize = 1;
    OwnerOptions whole;
    whole.pieceThreshold = 64u << 20;

    const auto limit = (size_t) StateCode::maxTextLength;
    const auto code = bytesOf (offered);

    const Offer cases[] = {
        { "in pieces, under the limit", filler (limit - code.size() - 64 * 1024) + code, {}, nullptr },
        { "in pieces, over the limit", filler (limit + 300 * 1024) + code, {}, N::tooLarge },
        { "in pieces, with a size promised too small", filler (limit + 300 * 1024) + code, lying, N::tooLarge },
        { "in one piece, over the limit", filler (limit + 300 * 1024) + code, whole, N::tooLarge },
        { "five megabytes", filler (5u << 20) + code, {}, N::tooLarge },
    };

    for (const auto& c : cases)
        pasteOffer (c);
}

TEST_F (ClipboardPaste, OurOwnCopyIsReadFromMemoryAndALongerTextOfAnotherProgramReplacesIt)
{
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::copyState, editor.get());
    // JUCE's window now owns the clipboard (asking JUCE sends its request
    // to the server, as the next key press would).
    ASSERT_EQ (juce::SystemClipboard::getTextFromClipboard(), own);
    processor.setPlainValue (P::gain, 3.0);

    EXPECT_EQ (paste(), "");
    EXPECT_EQ (state(), own);

    // Another program's copy, too long to read and ending in a code: neither
    // it nor our earlier copy (still held as the primary selection) is loaded.
    processor.setPlainValue (P::gain, 3.0);
    const auto before = state();
    {
        const SelectionOwner clipboard ("CLIPBOARD", filler (5u << 20) + bytesOf (offered));
        ASSERT_TRUE (clipboard.owning);
        EXPECT_EQ (paste(), N::tooLarge);
    }
    EXPECT_EQ (state(), before);
}

TEST_F (ClipboardPaste, BytesThatAreNotTextAreRefusedAndLatin1IsRead)
{
    OwnerOptions latin1Only;
    latin1Only.utf8 = false;
    OwnerOptions silent;
    silent.answers = false;

    const auto code = bytesOf (offered);

    const Offer cases[] = {
        // Overlong forms (U+002E in two bytes, U+A28A in four) around and
        // inside the code.
        { "overlong forms around the code", "\xc0\xae" + code + "\xf0\x8a\x8a\x8a", {}, N::notText },
        { "an overlong form inside the code",
          code.substr (0, 20) + "\xe0\x80\xaf" + code.substr (20), {}, N::notText },
        { "a NUL inside", "x" + std::string (1, '\0') + code, {}, N::notText },
        { "a cut sequence at the end", code + "\xe2\x82", {}, N::notText },
        { "Latin-1 when UTF-8 is refused", "Gr\xfc\xdf" "e: " + code, latin1Only, nullptr },
        { "no answer at all", code, silent, N::noCode },
    };

    for (const auto& c : cases)
        pasteOffer (c);
}
