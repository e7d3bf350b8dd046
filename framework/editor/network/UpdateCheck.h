#pragma once

#include <juce_core/juce_core.h>

/** The computer as the update check describes it. */
struct SystemFigures
{
    int cpuMHz = 0;
    juce::String cpuVendor;
    int cpuCount = 0;
    int cpuArchBits = 64;
    int memoryMB = 0;
    juce::String osType;
    bool sse = false, sse2 = false, sse3 = false;

    /** This computer's figures; osType is "Linux " and the kernel release. */
    static SystemFigures ofThisComputer();
};

/** The update check's request, reply and stored result. The fetch itself runs
    on the editor's AsyncUrl thread; everything here runs on the message
    thread (or under its lock).

    The stored result lives in the shared settings document, element
    "last_update_check": "version" and "time" of the last successful check,
    "last_attempt" of the last request sent (so that the automatic check asks
    at most once a day, answered or not). */
namespace UpdateCheck
{
    /** The program's own version, which stored versions are compared with. */
    extern const char* const ownVersion;

    /** Replies longer than this are not update pages: the check fails. */
    constexpr int maxReplyBytes = 256 * 1024;

    /** The automatic check asks at most once in this many milliseconds. */
    constexpr juce::int64 automaticInterval = 24 * 60 * 60 * 1000;

    /** "VST2", "VST3", "AU" or "AAX" for wrapper types 1, 2, 3 and 5;
        empty (the parameter is left out) for any other. */
    juce::String formatName (int wrapperType);

    /** The request's query, in its fixed order: product, product_version,
        format (when known), cpu_speed, cpu_vendor, cpu_amount, cpu_arch,
        memory_mb, os_type, sse, sse2, sse3, id, action=checkupdate. */
    juce::StringPairArray buildRequestParameters (int wrapperType, const SystemFigures& figures, juce::int64 machineId);

    /** The address with the query escaped by the window's URL escaping and
        sent as written, never parsed back: a "+", "&" or "#" in a value stays
        inside that value. */
    juce::URL buildRequest (const juce::String& address, int wrapperType, const SystemFigures& figures,
                            juce::int64 machineId);

    /** The text between the first "Latest version: <strong>" and the next
        "</strong>" after it; empty when either marker is missing. */
    juce::String extractVersion (const juce::String& reply);

    /** A version as the comparison reads it: one to four fields of one to
        five digits, separated by dots ("2.0.10"). Anything else (HTML, blanks,
        long text) is refused before it is stored or shown. */
    bool isAcceptableVersion (const juce::String& version);

    /** The version a reply names, or empty when the reply is too long, lacks
        the markers or names something that is not a version. */
    juce::String versionFromReply (const juce::String& reply);

    struct Comparison
    {
        bool updateAvailable = false;
        juce::String latestVersion;
    };

    /** Field by field as integers (a missing own field counts 0): the first
        field that differs decides. Newer: update available, latest = stored.
        Older: latest = stored. Equal, empty or unacceptable stored text: no
        update, latest = own version. */
    Comparison compareVersions (const juce::String& stored, const juce::String& own);

    /** Whether the automatic check may ask again: when neither an answer nor
        an attempt is stored, or the later of the two lies a day or more
        before now (or after now: the clock was set back). */
    bool isAutomaticCheckDue (const juce::String& storedTime, const juce::String& storedAttempt, juce::int64 nowMs);

    /** The stored result in the shared settings document. */
    juce::String readStoredVersion();
    juce::String readStoredTime();
    juce::String readStoredAttempt();

    /** Stores an answer: "version", then "time" (milliseconds since 1970). */
    void storeAnswer (const juce::String& version, juce::int64 nowMs);

    /** Stores the time a request went out ("last_attempt"). */
    void storeAttempt (juce::int64 nowMs);
}
