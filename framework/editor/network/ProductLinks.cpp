#include "framework/editor/network/ProductLinks.h"

#include "framework/processor/support/OutsideText.h"

#include <cstdlib>
#include <cstring>

// The build passes every address; a translation unit built without them
// (a tool, an analysis run) offers none.
#ifndef VELL_PRODUCT_PAGE_URL
 #define VELL_PRODUCT_PAGE_URL ""
#endif
#ifndef VELL_MANUAL_URL
 #define VELL_MANUAL_URL ""
#endif
#ifndef VELL_BUG_REPORT_URL
 #define VELL_BUG_REPORT_URL ""
#endif
#ifndef VELL_VIDEO_TUTORIAL_URL
 #define VELL_VIDEO_TUTORIAL_URL ""
#endif
#ifndef VELL_FACEBOOK_URL
 #define VELL_FACEBOOK_URL ""
#endif
#ifndef VELL_TWITTER_URL
 #define VELL_TWITTER_URL ""
#endif
#ifndef VELL_SUPPORT_MAIL
 #define VELL_SUPPORT_MAIL ""
#endif

namespace ProductLinks
{
    juce::String productPage()   { return VELL_PRODUCT_PAGE_URL; }
    juce::String manualOnline()  { return VELL_MANUAL_URL; }
    juce::String bugReport()     { return VELL_BUG_REPORT_URL; }
    juce::String videoTutorial() { return VELL_VIDEO_TUTORIAL_URL; }
    juce::String facebookPage()  { return VELL_FACEBOOK_URL; }
    juce::String twitterPage()   { return VELL_TWITTER_URL; }
    juce::String supportMail()   { return VELL_SUPPORT_MAIL; }

    juce::String updateCheckAddress()
    {
        // A value that is not well-formed text counts as empty: no check.
        if (const char* overridden = std::getenv ("QUELLWOOD_LABS_UPDATE_URL"))
        {
            juce::String address;
            OutsideText::decode (overridden, std::strlen (overridden), address);
            return address.trim();
        }
        return productPage();
    }
}
