#pragma once

#include <juce_core/juce_core.h>

/** The maker's addresses that the window opens or asks. Each is set when the
    plug-in is built (a CMake cache variable of the same name); an empty
    address means the link is not offered. */
namespace ProductLinks
{
    /** The product's web page: the download target of the update banner and
        the settings page, and the address the update check asks. */
    juce::String productPage();

    /** The address the update check asks: productPage(), unless the
        environment variable QUELLWOOD_LABS_UPDATE_URL is set (tests point it
        at a server of their own; set but empty turns the check off). */
    juce::String updateCheckAddress();

    juce::String manualOnline();
    juce::String bugReport();
    juce::String videoTutorial();
    juce::String facebookPage();
    juce::String twitterPage();

    /** The support mailbox, a bare address (no "mailto:"). */
    juce::String supportMail();
}
