#include "framework/editor/desktop/X11Clipboard.h"

#include "framework/processor/support/OutsideText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <string>

// After every JUCE header: Xlib defines macros (None, Bool, Status, True) that
// would clash with names inside them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

namespace juce
{
// The window JUCE owns selections with when juce::SystemClipboard copies;
// JUCE compares a selection's owner with it in the same way.
extern ::Window juce_messageWindowHandle;
}

namespace
{
/** The Xlib functions the reader calls, looked up at run time as JUCE does
    for its own: linking libX11 would keep a host without X libraries (a
    render server) from loading the plug-in at all. Usable only when the
    library and every one of them were found. */
class Xlib
{
public:
    explicit Xlib (const char* library)
    {
        handle = dlopen (library, RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        const bool complete = find (openDisplay, "XOpenDisplay") && find (closeDisplay, "XCloseDisplay")
                           && find (convertSelection, "XConvertSelection")
                           && find (createSimpleWindow, "XCreateSimpleWindow")
                           && find (deleteProperty, "XDeleteProperty") && find (destroyWindow, "XDestroyWindow")
                           && find (free, "XFree") && find (getSelectionOwner, "XGetSelectionOwner")
                           && find (getWindowProperty, "XGetWindowProperty") && find (internAtom, "XInternAtom")
                           && find (nextEvent, "XNextEvent") && find (pending, "XPending")
                           && find (selectInput, "XSelectInput");
        if (! complete)
        {
            dlclose (handle);
            handle = nullptr;
        }
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    Xlib (const Xlib&) = delete;
    Xlib& operator= (const Xlib&) = delete;

    bool available() const { return handle != nullptr; }

    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XCloseDisplay) closeDisplay = nullptr;
    decltype (&::XConvertSelection) convertSelection = nullptr;
    decltype (&::XCreateSimpleWindow) createSimpleWindow = nullptr;
    decltype (&::XDeleteProperty) deleteProperty = nullptr;
    decltype (&::XDestroyWindow) destroyWindow = nullptr;
    decltype (&::XFree) free = nullptr;
    decltype (&::XGetSelectionOwner) getSelectionOwner = nullptr;
    decltype (&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype (&::XInternAtom) internAtom = nullptr;
    decltype (&::XNextEvent) nextEvent = nullptr;
    decltype (&::XPending) pending = nullptr;
    decltype (&::XSelectInput) selectInput = nullptr;

private:
    template <typename Function>
    bool find (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (handle, name));
        return function != nullptr;
    }

    void* handle = nullptr;
};

/** The process's Xlib, looked up once by whichever thread asks first. */
const Xlib& xlib()
{
    static const Xlib loaded ("libX11.so.6");
    return loaded;
}

using SteadyClock = std::chrono::steady_clock;

/** However the owner paces its pieces, a read ends after this many waits'
    worth of time. */
constexpr int maxWaitsPerRead = 5;

/** A display connection and an unmapped window of our own that receives
    the selection's answers; both go when the reading ends. */
struct Requestor
{
    Requestor (const Xlib& xlibToUse, int timeoutMs)
        : x (xlibToUse), timeout (timeoutMs), end (SteadyClock::now() + timeout * maxWaitsPerRead)
    {
        display = x.openDisplay (nullptr);
        if (display == nullptr)
            return;

        window = x.createSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        // Pieces of a long text are announced by property changes on it.
        x.selectInput (display, window, PropertyChangeMask);

        clipboard = x.internAtom (display, "CLIPBOARD", False);
        utf8String = x.internAtom (display, "UTF8_STRING", False);
        incr = x.internAtom (display, "INCR", False);
        property = x.internAtom (display, "VELL_CLIPBOARD", False);
    }

    ~Requestor()
    {
        if (display == nullptr)
            return;

        x.destroyWindow (display, window);
        x.closeDisplay (display);
    }

    /** When the wait for the owner's next answer ends. */
    SteadyClock::time_point nextDeadline() const { return std::min (end, SteadyClock::now() + timeout); }

    /** Takes events until one matches; false when the deadline passes
        first. Events that do not match are dropped: this window gets no
        others worth keeping. */
    template <typename Match>
    bool waitFor (Match&& matches, XEvent& event)
    {
        const auto deadline = nextDeadline();

        for (;;)
        {
            while (x.pending (display) > 0)
            {
                x.nextEvent (display, &event);
                if (matches (event))
                    return true;
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - SteadyClock::now()).count();
            if (left <= 0)
                return false;

            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&fd, 1, (int) left);
        }
    }

    enum class Answer { data, refused, none };

    /** Asks the owner for the selection as target; data when it put it into
        our property. */
    Answer convert (Atom target)
    {
        x.deleteProperty (display, window, property);
        x.convertSelection (display, clipboard, target, property, window, CurrentTime);

        XEvent event;
        const auto isReply = [this] (const XEvent& e)
        {
            return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == clipboard;
        };

        if (! waitFor (isReply, event))
            return Answer::none;

        return event.xselection.property == property ? Answer::data : Answer::refused;
    }

    struct Property
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;  ///< as read
        unsigned long left = 0;   ///< bytes not read
    };

    /** Our property's type, format and whole size in bytes (left), without
        reading it. */
    Property peek()
    {
        Property p;
        unsigned char* data = nullptr;

        if (x.getWindowProperty (display, window, property, 0, 0, False, AnyPropertyType, &p.type, &p.format, &p.items,
                                  &p.left, &data)
            != Success)
            return {};

        if (data != nullptr)
            x.free (data);

        return p;
    }

    /** The size an INCR announcement in our property promises at least. */
    unsigned long incrLowerBound()
    {
        Property p;
        unsigned char* data = nullptr;
        unsigned long bound = 0;

        if (x.getWindowProperty (display, window, property, 0, 1, False, incr, &p.type, &p.format, &p.items, &p.left,
                                  &data)
                == Success
            && data != nullptr && p.format == 32 && p.items == 1)
        {
            // Xlib hands 32-bit items out as longs.
            bound = *reinterpret_cast<const unsigned long*> (data);
        }

        if (data != nullptr)
            x.free (data);

        return bound;
    }

    /** Reads up to maxBytes of our property (and deletes it when all of it
        was read), appending 8-bit data to bytes. */
    Property take (size_t maxBytes, bool deleteIt, juce::MemoryBlock& bytes)
    {
        Property p;
        unsigned char* data = nullptr;
        const long units = (long) (maxBytes / 4 + 1);

        if (x.getWindowProperty (display, window, property, 0, units, deleteIt ? True : False, AnyPropertyType, &p.type,
                                  &p.format, &p.items, &p.left, &data)
            != Success)
            return {};

        if (p.format == 8 && data != nullptr)
            bytes.append (data, p.items);

        if (data != nullptr)
            x.free (data);

        return p;
    }

    /** Reads a text the owner sends in pieces (INCR) into bytes; false when it
        grows beyond maxBytes. */
    ClipboardText::Kind takeInPieces (size_t maxBytes, juce::MemoryBlock& bytes, Atom& type)
    {
        // Deleting the announcement asks for the first piece; each piece is
        // deleted in turn to ask for the next, and an empty one ends the text.
        x.deleteProperty (display, window, property);
        type = 0;

        for (;;)
        {
            const auto isPiece = [this] (const XEvent& e)
            {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property
                    && e.xproperty.state == PropertyNewValue;
            };

            XEvent event;
            if (! waitFor (isPiece, event))
                return ClipboardText::Kind::empty;

            const auto before = bytes.getSize();
            const auto p = take (maxBytes - before, true, bytes);

            if (p.format != 8 && p.items > 0)
                return ClipboardText::Kind::notText;

            if (p.left > 0 || bytes.getSize() > maxBytes)
                return ClipboardText::Kind::tooLarge;

            if (type == 0)
                type = p.type;

            if (p.items == 0)
                return ClipboardText::Kind::text;
        }
    }

    const Xlib& x;
    const std::chrono::milliseconds timeout;
    const SteadyClock::time_point end;
    Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = 0, utf8String = 0, incr = 0, property = 0;
};
} // namespace

//==============================================================================
ClipboardText ClipboardText::of (const juce::String& text, size_t maxBytes)
{
    if (text.isEmpty())
        return {};

    if (text.getNumBytesAsUTF8() > maxBytes)
        return { Kind::tooLarge, {} };

    return { Kind::text, text };
}

namespace X11Clipboard
{
ClipboardText decode (const void* data, size_t size, bool latin1, size_t maxBytes)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    while (size > 0 && bytes[size - 1] == 0)
        --size;

    if (size == 0)
        return {};

    if (size > maxBytes)
        return { ClipboardText::Kind::tooLarge, {} };

    juce::String text;

    if (latin1)
    {
        // Each byte is the code point of the same value.
        std::u32string codePoints;
        codePoints.reserve (size);

        for (size_t i = 0; i < size; ++i)
        {
            if (bytes[i] == 0)
                return { ClipboardText::Kind::notText, {} };

            codePoints.push_back (bytes[i]);
        }

        text = juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (codePoints.c_str())));
    }
    else if (! OutsideText::decode (bytes, size, text))
    {
        return { ClipboardText::Kind::notText, {} };
    }

    return ClipboardText::of (text, maxBytes);
}

bool xlibProvidedBy (const char* library)
{
    return Xlib (library).available();
}

ClipboardText read (size_t maxBytes, int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& x = xlib();
    if (! x.available())
        return {};

    Requestor r (x, timeoutMs);
    if (r.display == nullptr)
        return {};

    const auto owner = x.getSelectionOwner (r.display, r.clipboard);
    if (owner == None)
        return {};

    if (owner == juce::juce_messageWindowHandle)
    {
        // Copied in this process (our copy, a text field's): JUCE answers
        // from its memory while its window owns the clipboard. Its PRIMARY
        // fallback only runs for an empty copy, and neither we nor JUCE's
        // text fields copy an empty text.
        return ClipboardText::of (juce::SystemClipboard::getTextFromClipboard(), maxBytes);
    }

    auto answer = r.convert (r.utf8String);
    if (answer == Requestor::Answer::refused)
        answer = r.convert (XA_STRING);

    if (answer != Requestor::Answer::data)
        return {};

    juce::MemoryBlock bytes;
    const auto first = r.peek();
    Atom type = first.type;

    if (first.type == r.incr)
    {
        // Sent in pieces; the announcement holds a lower bound of the size.
        if (r.incrLowerBound() > maxBytes)
            return { ClipboardText::Kind::tooLarge, {} };

        const auto kind = r.takeInPieces (maxBytes, bytes, type);
        if (kind != ClipboardText::Kind::text)
            return { kind, {} };
    }
    else
    {
        if (first.left == 0)
            return {};

        if (first.format != 8)
            return { ClipboardText::Kind::notText, {} };

        if (first.left > maxBytes)
        {
            x.deleteProperty (r.display, r.window, r.property);
            return { ClipboardText::Kind::tooLarge, {} };
        }

        r.take (maxBytes, true, bytes);
    }

    return decode (bytes.getData(), bytes.getSize(), type == XA_STRING, maxBytes);
}
} // namespace X11Clipboard
