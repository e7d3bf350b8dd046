/*
 * Builds the update check's request from this computer's figures, reads the version out of the
 * reply, compares it with the program's own version, and keeps the result and its times in the
 * shared settings under one element. A request is built by buildRequestParameters, escaped by
 * buildUrlQuery and placed behind the check address. A reply passes through versionFromReply,
 * which limits its size, cuts out the text between the markers and lets only a dotted number
 * through. That version can then be stored with storeAnswer and compared with compareVersions.
 * Stored times are read back through parseStoredTime, so a damaged value counts as absent rather
 * than as a time.
 */
#include "framework/editor/network/UpdateCheck.h"

#include "framework/editor/network/UrlEscaping.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/support/OutsideText.h"

#include <cstring>
#include <sys/utsname.h>

namespace
{
    const char* const storeElement = "last_update_check";
    // extractVersion takes whatever lies between these two markers; isAcceptableVersion then
    // checks that text.
    const char* const startMarker = "Latest version: <strong>";
    const char* const endMarker = "</strong>";

    juce::String readStored (const char* key)
    {
        // Starts empty, so a key that getValue does not fill comes back as an empty string.
        juce::String value;
        GlobalSettings::getShared().getValue (storeElement, key, value);
        return value;
    }

    // A stored time as milliseconds; -1 when absent or not a plain number.
    juce::int64 parseStoredTime (const juce::String& text)
    {
        const auto trimmed = text.trim();
        // At most 18 digits, because any 18-digit number fits in an int64 (whose largest value has
        // 19), so getLargeIntValue cannot overflow. A sign, a decimal point or an inner blank
        // makes the text invalid; surrounding blanks are trimmed first.
        if (trimmed.isEmpty() || trimmed.length() > 18 || ! trimmed.containsOnly ("0123456789"))
            return -1;
        return trimmed.getLargeIntValue();
    }
}

SystemFigures SystemFigures::ofThisComputer()
{
    SystemFigures figures;
    figures.cpuMHz = juce::SystemStats::getCpuSpeedInMegahertz();
    figures.cpuVendor = juce::SystemStats::getCpuVendor();
    figures.cpuCount = juce::SystemStats::getNumCpus();
    // This is the pointer width of the build, so a 64-bit build gives 64.
    figures.cpuArchBits = static_cast<int> (sizeof (void*) * 8);
    figures.memoryMB = juce::SystemStats::getMemorySizeInMegabytes();
    figures.sse = juce::SystemStats::hasSSE();
    figures.sse2 = juce::SystemStats::hasSSE2();
    figures.sse3 = juce::SystemStats::hasSSE3();

    struct utsname names {};
    figures.osType = "Linux";
    // strnlen stops at the end of the release array when it holds no NUL, so the read stays inside
    // the struct. When uname fails, osType stays plain "Linux".
    if (uname (&names) == 0)
        figures.osType << " " << OutsideText::decodeReplacing (names.release, strnlen (names.release, sizeof (names.release)));
    return figures;
}

namespace UpdateCheck
{
    const char* const ownVersion = "2.0.2";

    juce::String formatName (int wrapperType)
    {
        switch (wrapperType)
        {
            case 1: return "VST2";
            case 2: return "VST3";
            case 3: return "AU";
            case 5: return "AAX";
            default: return {};
        }
    }

    juce::StringPairArray buildRequestParameters (int wrapperType, const SystemFigures& figures, juce::int64 machineId)
    {
        // Booleans go out as "1" or "0".
        const auto flag = [] (bool b) { return juce::String (b ? "1" : "0"); };

        juce::StringPairArray parameters;
        // StringPairArray::set appends each new key at the end, so the order of these calls is the
        // order of the query.
        parameters.set ("product", "ZMK Vell");
        parameters.set ("product_version", ownVersion);
        // An unknown wrapper type leaves the key out entirely rather than sending an empty format.
        if (const auto format = formatName (wrapperType); format.isNotEmpty())
            parameters.set ("format", format);
        parameters.set ("cpu_speed", juce::String (figures.cpuMHz));
        parameters.set ("cpu_vendor", figures.cpuVendor);
        parameters.set ("cpu_amount", juce::String (figures.cpuCount));
        parameters.set ("cpu_arch", juce::String (figures.cpuArchBits));
        parameters.set ("memory_mb", juce::String (figures.memoryMB));
        parameters.set ("os_type", figures.osType);
        parameters.set ("sse", flag (figures.sse));
        parameters.set ("sse2", flag (figures.sse2));
        parameters.set ("sse3", flag (figures.sse3));
        parameters.set ("id", juce::String (machineId));
        parameters.set ("action", "checkupdate");
        return parameters;
    }

    juce::URL buildRequest (const juce::String& address, int wrapperType, const SystemFigures& figures,
                            juce::int64 machineId)
    {
        return juce::URL::createWithoutParsing (address + "?"
                                                + buildUrlQuery (buildRequestParameters (wrapperType, figures, machineId)));
    }

    juce::String extractVersion (const juce::String& reply)
    {
        const int start = reply.indexOf (startMarker);
        if (start < 0)
            return {};

        // The end marker is searched for only after the start marker, so an earlier "</strong>" is
        // not taken. Example: "...Latest version: <strong>2.0.3</strong>" gives "2.0.3".
        const int from = start + juce::String (startMarker).length();
        const int end = reply.indexOf (from, endMarker);
        if (end < 0)
            return {};

        return reply.substring (from, end);
    }

    bool isAcceptableVersion (const juce::String& version)
    {
        // fields counts the dot-separated groups so far and digitsInField counts the digits in the
        // current one. Example: "2.0.10" ends with 3 fields, the last holding 2 digits, and is
        // accepted. "2." and ".2" fail on an empty group; "1.2.3.4.5" fails on its fifth field.
        int fields = 1, digitsInField = 0;
        for (auto c : version)
        {
            if (c >= '0' && c <= '9')
            {
                // Five digits at most keep each field far inside int range for getIntValue in
                // compareVersions.
                if (++digitsInField > 5)
                    return false;
            }
            else if (c == '.')
            {
                if (digitsInField == 0 || ++fields > 4)
                    return false;
                digitsInField = 0;
            }
            else
            {
                return false;
            }
        }
        // Empty text, or a trailing dot, ends with no digits in the last field and is refused.
        return digitsInField > 0;
    }

    juce::String versionFromReply (const juce::String& reply)
    {
        // The size is tested first, on the UTF-8 byte count, so an oversized reply is refused
        // without being searched.
        if (reply.getNumBytesAsUTF8() > static_cast<size_t> (maxReplyBytes))
            return {};

        const auto version = extractVersion (reply);
        return isAcceptableVersion (version) ? version : juce::String();
    }

    Comparison compareVersions (const juce::String& stored, const juce::String& own)
    {
        // Defaults to no update and the own version. This is returned unchanged when the stored
        // text is refused or every stored field matches.
        Comparison result { false, own };
        if (! isAcceptableVersion (stored))
            return result;

        const auto storedFields = juce::StringArray::fromTokens (stored, ".", {});
        const auto ownFields = juce::StringArray::fromTokens (own, ".", {});

        // Only the stored fields are walked, so extra own fields are ignored: stored "2.0" against
        // own "2.0.2" counts as equal. Stored "2.1": field 1 gives 1 > 0, so an update is
        // available and latest is "2.1". Stored "2.0.1": 1 < 2, so there is no update but latest
        // is "2.0.1".
        for (int i = 0; i < storedFields.size(); ++i)
        {
            const int a = storedFields[i].getIntValue();
            const int b = i < ownFields.size() ? ownFields[i].getIntValue() : 0;
            if (a != b)
            {
                result.updateAvailable = a > b;
                result.latestVersion = stored;
                break;
            }
        }
        return result;
    }

    bool isAutomaticCheckDue (const juce::String& storedTime, const juce::String& storedAttempt, juce::int64 nowMs)
    {
        // An answer and an attempt both count, and the later one decides. An unparsable value
        // gives -1, so it never wins over a valid one.
        const auto last = juce::jmax (parseStoredTime (storedTime), parseStoredTime (storedAttempt));
        // With nothing valid stored, or with a time after now, the check is due at once. Example:
        // last 1000 and now 1000 + 86 400 000 is exactly a day, so the check is due.
        if (last < 0 || last > nowMs)
            return true;
        return nowMs - last >= automaticInterval;
    }

    juce::String readStoredVersion() { return readStored ("version"); }
    juce::String readStoredTime()    { return readStored ("time"); }
    juce::String readStoredAttempt() { return readStored ("last_attempt"); }

    void storeAnswer (const juce::String& version, juce::int64 nowMs)
    {
        auto& settings = GlobalSettings::getShared();
        // Only version and time are written here; "last_attempt" is left to storeAttempt.
        settings.setValue (storeElement, "version", version);
        settings.setValue (storeElement, "time", juce::String (nowMs));
    }

    void storeAttempt (juce::int64 nowMs)
    {
        GlobalSettings::getShared().setValue (storeElement, "last_attempt", juce::String (nowMs));
    }
}
