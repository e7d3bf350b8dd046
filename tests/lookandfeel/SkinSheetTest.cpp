// Every skin paints its controls at the three interface scales. The sheet is
// also what a reviewer looks at: set VELL_SKIN_SHEET_DIR to a folder and the
// test writes skins100.png, skins125.png and skins150.png there.

#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/SettingsGlyphs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Canvas with a pen: each place call paints one component at the pen and moves the pen right,
// newRow drops it below the tallest component of the row, and band fills a full-width strip behind
// the rows that follow it.
struct Sheet
{
    // The image starts transparent and the Graphics draws into it, so image must be declared
    // before g for it to exist when g is built.
    explicit Sheet (float s) : scale (s), image (juce::Image::ARGB, 1500, 1500, true), g (image)
    {
        // Every pixel starts on this dark face; the light band and the toolbar band are later
        // painted over parts of it.
        g.fillAll (juce::Colour (0xff1c1e22));
    }

    // Scales a design size and truncates toward zero: px (55) is 55 at 1.0, 68 at 1.25 (68.75 cut)
    // and 82 at 1.5.
    int px (float n) const { return (int) (n * scale); }

    // Paints a component at the pen position and moves the pen right.
    void place (juce::Component& c, int w, int h, int gap = 8)
    {
        // Only the size matters here: setOrigin below moves the drawing to the pen, so the
        // component's own position is left at zero.
        c.setBounds (0, 0, w, h);
        // Origin and clip are pushed and popped around each paint, so one cell's offset or clip
        // never reaches the next.
        g.saveState();
        g.setOrigin (x, y);
        // Clips to the w by h cell, so a skin that draws past the component's bounds cannot spill
        // onto its neighbours.
        g.reduceClipRegion (0, 0, w, h);
        // Passing true ignores the component's alpha level, so every cell is painted at full
        // opacity.
        c.paintEntireComponent (g, true);
        g.restoreState();
        // The gap is in design units while x is in pixels: at 1.25 the default gap of 8 becomes px
        // (8) = 10 pixels.
        x += w + px ((float) gap);
        rowHeight = juce::jmax (rowHeight, h);
    }

    void newRow (int gap = 10)
    {
        // The left margin is 10 pixels at every scale, unlike the gaps, which are scaled.
        x = 10;
        // At 1.5, a row whose tallest cell is px (26) = 39 high moves y down by 39 + px (10) = 54.
        y += rowHeight + px ((float) gap);
        rowHeight = 0;
    }

    void band (juce::Colour colour, int height)
    {
        g.setColour (colour);
        // The strip starts px (5) above the pen and is px (10) taller than asked, so it reaches 5
        // scaled pixels past both edges of the rows it backs, across the whole image width.
        g.fillRect (0, y - px (5.0f), image.getWidth(), height + px (10.0f));
    }

    float scale;
    juce::Image image;
    juce::Graphics g;
    // Pen position in image pixels; rowHeight is the tallest cell placed since the last newRow.
    int x = 10, y = 10, rowHeight = 0;
};

// Builds a skin, gives it the sheet's scale and hands ownership to lfs; the returned reference
// stays valid as lfs grows, since each skin has its own heap block.
template <typename LF>
LF& make (std::vector<std::unique_ptr<juce::LookAndFeel>>& lfs, float scale)
{
    auto lf = std::make_unique<LF>();
    lf->scale = scale;
    auto& ref = *lf;
    lfs.push_back (std::move (lf));
    return ref;
}

// Builds a component owned by cs and points it at lf; the component holds only a pointer, so the
// skin must stay alive while it paints.
template <typename C>
C& add (std::vector<std::unique_ptr<juce::Component>>& cs, juce::LookAndFeel& lf)
{
    auto c = std::make_unique<C>();
    c->setLookAndFeel (&lf);
    auto& ref = *c;
    cs.push_back (std::move (c));
    return ref;
}

juce::Image renderSheet (float s)
{
    Sheet sheet (s);
    std::vector<std::unique_ptr<juce::LookAndFeel>> lfs;
    std::vector<std::unique_ptr<juce::Component>> cs;
    // Anything added to this disabled parent reports itself as disabled, which is how the disabled
    // cells are drawn without disabling each component.
    juce::Component disabledParent;
    disabledParent.setEnabled (false);

    // Draws one skin's toggle in four cells: 0 off, 1 on, 2 off and disabled, 3 on and disabled.
    const auto toggles = [&] (juce::LookAndFeel& lf, const juce::String& text, int w, int h)
    {
        for (int state = 0; state < 4; ++state)
        {
            auto& t = add<juce::ToggleButton> (cs, lf);
            t.setButtonText (text);
            t.setToggleState (state == 1 || state == 3, juce::dontSendNotification);
            if (state >= 2)
                disabledParent.addAndMakeVisible (t);
            sheet.place (t, w, h);
        }
    };

    // Product editor skins on the dark face.
    auto& custom = make<LookAndFeelCustom> (lfs, s);
    // The custom skin is kept by reference because it is reused for the Reset buttons, the middle
    // knobs, the first labels and the combo box.
    toggles (custom, "ON", sheet.px (55), sheet.px (21));
    toggles (make<LookAndFeelRegularButton> (lfs, s), "THRESHOLD", sheet.px (90), sheet.px (26));
    sheet.newRow();
    toggles (make<LookAndFeelYellowButton> (lfs, s), "GR DELTA", sheet.px (90), sheet.px (26));
    toggles (make<LookAndFeelMedButton> (lfs, s), "BYPASS", sheet.px (70), sheet.px (40));
    sheet.newRow();
    toggles (make<LookAndFeelMedButtonBigTypo> (lfs, s), "III", sheet.px (55), sheet.px (40));
    toggles (make<LookAndFeelBigButton> (lfs, s), "BAND SOLO", sheet.px (48), sheet.px (64));
    toggles (make<LookAndFeelTextLinkSymbolButton> (lfs, s), "WB", sheet.px (26), sheet.px (26));
    sheet.newRow();
    toggles (make<LookAndFeelSmallButtonSymbol> (lfs, s), juce::String::charToString (0xf0ac), sheet.px (26), sheet.px (26));
    toggles (make<LookAndFeelDirectionButton> (lfs, s), "", sheet.px (26), sheet.px (26));
    // The Reset button as normal, pressed through buttonDown, and disabled.
    for (int state = 0; state < 3; ++state)
    {
        auto& b = add<juce::TextButton> (cs, custom);
        b.setButtonText ("Reset");
        if (state == 1) b.setState (juce::Button::buttonDown);
        if (state == 2) disabledParent.addAndMakeVisible (b);
        sheet.place (b, sheet.px (76), sheet.px (26));
    }
    sheet.newRow();

    // Knobs at minimum, middle and maximum, and the value boxes under them.
    const auto knobs = [&] (juce::LookAndFeel& lf, int size)
    {
        // Minimum, middle and maximum of the 0 to 1 range set below.
        for (double v : { 0.0, 0.5, 1.0 })
        {
            auto& k = add<juce::Slider> (cs, lf);
            k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            k.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            k.setRange (0.0, 1.0);
            k.setValue (v, juce::dontSendNotification);
            sheet.place (k, size, size);
        }
    };
    knobs (make<LookAndFeelSmallSlider> (lfs, s), sheet.px (50));
    knobs (custom, sheet.px (70));
    knobs (make<LookAndFeelBigSlider> (lfs, s), sheet.px (76));
    sheet.newRow();

    // One label cell, always px (21) tall; editable and enabled choose which look is drawn.
    const auto label = [&] (juce::LookAndFeel& lf, const juce::String& text, bool editable, bool enabled, int w)
    {
        auto& l = add<juce::Label> (cs, lf);
        l.setText (text, juce::dontSendNotification);
        l.setEditable (editable);
        l.setJustificationType (juce::Justification::centred);
        if (! enabled)
            disabledParent.addAndMakeVisible (l);
        sheet.place (l, w, sheet.px (21));
    };
    // The custom skin's label in all four mixes of editable and enabled.
    label (custom, "1.25 kHz", true, true, sheet.px (60));
    label (custom, "1.25 kHz", true, false, sheet.px (60));
    label (custom, "FREQ", false, true, sheet.px (60));
    label (custom, "FREQ", false, false, sheet.px (60));
    label (make<LookAndFeelGrey> (lfs, s), "-12.0 dB", false, true, sheet.px (70));
    label (make<LookAndFeelGreySmallSlider> (lfs, s), "4:1", true, true, sheet.px (60));
    label (make<LookAndFeelGreyBigSlider> (lfs, s), "+3.5 dB", true, false, sheet.px (70));
    label (make<LookAndFeelGreyTextSlider> (lfs, s), "20 ms", true, true, sheet.px (60));
    label (make<LookAndFeelGreyTextSlider> (lfs, s), "ATTACK", false, true, sheet.px (60));
    label (make<LookAndFeelTextSlider> (lfs, s), "250 ms", true, true, sheet.px (60));
    sheet.newRow();

    {
        auto& box = add<juce::ComboBox> (cs, custom);
        box.addItem ("Stereo", 1);
        // One item is selected, so the box paints its text rather than an empty field.
        box.setSelectedId (1, juce::dontSendNotification);
        sheet.place (box, sheet.px (90), sheet.px (21));
    }
    auto& naked = make<LookAndFeelNakedButton> (lfs, s);
    for (int state = 0; state < 4; ++state)
    {
        auto& t = add<juce::ToggleButton> (cs, naked);
        // Odd states read OUT and are toggled on, even states read IN and are off; states 2 and 3
        // are disabled.
        t.setButtonText (state % 2 ? "OUT" : "IN");
        // The colour is set on each button, and findColour looks at the component before its
        // look-and-feel.
        t.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
        t.setToggleState (state % 2 == 1, juce::dontSendNotification);
        if (state >= 2)
            disabledParent.addAndMakeVisible (t);
        sheet.place (t, sheet.px (40), sheet.px (20));
    }
    {
        auto& b = add<juce::TextButton> (cs, naked);
        b.setButtonText ("reset");
        sheet.place (b, sheet.px (60), sheet.px (20));
    }
    label (naked, "RATIO", false, true, sheet.px (60));
    {
        auto& l = add<juce::Label> (cs, make<LookAndFeelNakedButtonBig> (lfs, s));
        l.setText ("BAND II", juce::dontSendNotification);
        sheet.place (l, sheet.px (100), sheet.px (24));
    }
    sheet.newRow (20);

    // Overlay skins on the light panel.
    const int overlayTop = sheet.y;
    // Painted before the overlay rows so they draw over it; its height is fixed at px (260) and
    // does not follow the rows.
    sheet.band (juce::Colour (0xffeeeeee), sheet.px (260));
    auto& overlay = make<LookAndFeelOverlay> (lfs, s);
    // Four cells: normal, hovered through buttonOver, pressed through buttonDown, and disabled.
    for (int state = 0; state < 4; ++state)
    {
        auto& b = add<juce::TextButton> (cs, overlay);
        b.setButtonText (state == 3 ? "Disabled" : "Create preset");
        if (state == 1) b.setState (juce::Button::buttonOver);
        if (state == 2) b.setState (juce::Button::buttonDown);
        if (state == 3) disabledParent.addAndMakeVisible (b);
        sheet.place (b, sheet.px (110), sheet.px (24));
    }
    for (int state = 0; state < 2; ++state)
    {
        auto& t = add<juce::ToggleButton> (cs, overlay);
        t.setButtonText ("Velocity");
        t.setToggleState (state == 1, juce::dontSendNotification);
        sheet.place (t, sheet.px (100), sheet.px (20));
    }
    sheet.newRow();

    auto& checkbox = make<LookAndFeelOverlayCheckbox> (lfs, s);
    for (int state = 0; state < 2; ++state)
    {
        auto& t = add<juce::ToggleButton> (cs, checkbox);
        t.setButtonText ("Check for updates (once per day)");
        t.setToggleState (state == 1, juce::dontSendNotification);
        sheet.place (t, sheet.px (250), sheet.px (24));
    }
    auto& symbol = make<LookAndFeelOverlaySymbol> (lfs, s);
    for (int cp : { 0xf1f8, 0xf07c, 0xf0ac, 0xf00d })
    {
        auto& b = add<juce::TextButton> (cs, symbol);
        b.setButtonText (juce::String::charToString ((juce::juce_wchar) cp));
        sheet.place (b, sheet.px (28), sheet.px (24));
    }
    sheet.newRow();

    {
        auto& e = add<juce::TextEditor> (cs, overlay);
        e.setText ("My preset");
        sheet.place (e, sheet.px (160), sheet.px (24));
        auto& code = add<juce::TextEditor> (cs, make<LfTextEditor> (lfs, s));
        code.setText ("<ZMKVell bandGain_1=\"0.5\"/>");
        sheet.place (code, sheet.px (200), sheet.px (24));
        auto& bubble = add<juce::TextEditor> (cs, make<LfBubbleTextEditor> (lfs, s));
        bubble.setText ("Help text on white");
        sheet.place (bubble, sheet.px (160), sheet.px (24));
        auto& l = add<juce::Label> (cs, overlay);
        l.setText ("New preset name:", juce::dontSendNotification);
        sheet.place (l, sheet.px (140), sheet.px (22));
        auto& box = add<juce::ComboBox> (cs, overlay);
        box.addItem ("Option", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        sheet.place (box, sheet.px (100), sheet.px (22));
    }
    sheet.newRow();

    auto& overlayButton = make<LookAndFeelOverlayButton> (lfs, s);
    // Three tabs: the first off, the second toggled on, the third hovered.
    for (int state = 0; state < 3; ++state)
    {
        auto& t = add<juce::ToggleButton> (cs, overlayButton);
        t.setButtonText (state == 0 ? "Sliders" : (state == 1 ? "Graphics" : "Updates"));
        t.setToggleState (state == 1, juce::dontSendNotification);
        if (state == 2) t.setState (juce::Button::buttonOver);
        sheet.place (t, sheet.px (90), sheet.px (24));
    }
    {
        auto& b = add<juce::TextButton> (cs, overlayButton);
        b.setButtonText ("Import Zip");
        sheet.place (b, sheet.px (90), sheet.px (24));
        auto& heading = add<juce::Label> (cs, overlayButton);
        heading.setText ("Mouse Configuration", juce::dontSendNotification);
        sheet.place (heading, sheet.px (190), sheet.px (24));
        auto& big = add<juce::Label> (cs, make<LookAndFeelBigLabel> (lfs, s));
        big.setText ("ZMK Vell", juce::dontSendNotification);
        sheet.place (big, sheet.px (160), sheet.px (34));
    }
    sheet.newRow();

    {
        auto& marker = add<MenuMarker> (cs, overlay);
        sheet.place (marker, sheet.px (14), sheet.px (14));
        for (bool on : { false, true })
        {
            auto& mouse = add<MouseToggleButton> (cs, overlay);
            mouse.mouseOutline = loadMouseOutline();
            mouse.setToggleState (on, juce::dontSendNotification);
            sheet.place (mouse, sheet.px (192), sheet.px (56));
        }

        // A dialog's title bar and close button, drawn by the overlay skin.
        juce::DocumentWindow window ("SETTINGS", juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton, false);
        // The overlay skin and a non-native title bar make the skin paint the title bar and close
        // button instead of the platform.
        window.setLookAndFeel (&overlay);
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (sheet.px (30));
        sheet.place (window, sheet.px (300), sheet.px (60));
        // The window lives only in this block, so it is detached from the skin before it is
        // destroyed at the closing brace.
        window.setLookAndFeel (nullptr);
    }
    sheet.y = juce::jmax (sheet.y, overlayTop);
    sheet.newRow (24);

    // Menus and tooltips: items drawn straight through each skin.
    const auto menu = [&] (ScalableLookAndFeel& lf, juce::Colour backdrop)
    {
        // Every menu is px (230) wide; its height comes from the item sizes the skin reports, and
        // the ideal width is ignored.
        const int w = sheet.px (230);
        int idealW = 0, itemH = 0, sepH = 0;
        lf.getIdealPopupMenuItemSize ("Save As Default State", false, 0, idealW, itemH);
        // A separator query with itemH as the standard height; sepH receives the separator's
        // height.
        lf.getIdealPopupMenuItemSize ({}, true, itemH, idealW, sepH);

        // Five items, one separator and 2 pixels above and below: with itemH 24 and sepH 8 the
        // image is 5 × 24 + 8 + 4 = 132 high.
        juce::Image menuImage (juce::Image::ARGB, w, 5 * itemH + sepH + 4, true);
        {
            juce::Graphics mg (menuImage);
            // Filling the backdrop first gives any translucent menu background a known colour
            // behind it, white for the context menu and black for the others.
            mg.fillAll (backdrop);
            lf.drawPopupMenuBackground (mg, menuImage.getWidth(), menuImage.getHeight());
            int top = 2;
            const auto item = [&] (const juce::String& text, bool active, bool highlighted, bool ticked, bool sub,
                                   const juce::String& shortcut)
            {
                // Each item sits inside saveState/restoreState, so a clip or colour the skin
                // leaves set does not carry over to the next item.
                mg.saveState();
                lf.drawPopupMenuItem (mg, { 0, top, w, itemH }, false, active, highlighted, ticked, sub, text, shortcut, nullptr, nullptr);
                mg.restoreState();
                top += itemH;
            };
            item ("Reset to Original State", true, false, false, false, {});
            item ("Copy State (Ctrl+C)", true, true, false, false, "Ctrl+C");
            mg.saveState();
            // The first flag marks a separator row, drawn sepH tall between the second and third
            // items.
            lf.drawPopupMenuItem (mg, { 0, top, w, sepH }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            mg.restoreState();
            top += sepH;
            item ("125%", true, false, true, false, {});
            item ("Delete Selected User Preset", false, false, false, false, {});
            item ("User Interface Scale", true, false, false, true, {});
        }
        // Menus bypass place, so they move x and rowHeight by hand the same way, with a 12-unit
        // gap.
        sheet.g.drawImageAt (menuImage, sheet.x, sheet.y);
        sheet.x += w + sheet.px (12);
        sheet.rowHeight = juce::jmax (sheet.rowHeight, menuImage.getHeight());
    };
    menu (make<LookAndFeelContextMenu> (lfs, s), juce::Colours::white);
    auto& toolbar = make<LookAndFeelToolbar> (lfs, s);
    menu (toolbar, juce::Colours::black);
    menu (overlay, juce::Colours::black);

    const auto tooltip = [&] (juce::LookAndFeel& lf, const juce::String& text)
    {
        // Bounds for a tip placed at the origin inside a 2000 by 2000 area; only their size is
        // used.
        const auto bounds = lf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 2000, 2000 });
        // jmax keeps the image at least 1 by 1 if the skin reports empty bounds.
        juce::Image tip (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
        {
            juce::Graphics tg (tip);
            lf.drawTooltip (tg, text, tip.getWidth(), tip.getHeight());
        }
        sheet.g.drawImageAt (tip, sheet.x, sheet.y);
        // Tips stack down one column, 6 units apart, while x stays where it is.
        sheet.y += tip.getHeight() + sheet.px (6);
    };
    // Tooltips never touch rowHeight, so after the pen is restored the next newRow starts below
    // the tallest menu, not below the tip column.
    const int tipsX = sheet.x, tipsY = sheet.y;
    tooltip (toolbar, "Undo: Band 2 Gain. The last change made to the plug-in's state can be taken back here.");
    tooltip (overlay, "Opens the folder that holds your presets and settings.");
    // The last two make calls gave the context-menu skin and then the toolbar skin, so lfs.size()
    // - 2 is the context-menu skin; the null test falls back to the toolbar.
    tooltip (lfs[lfs.size() - 2] != nullptr ? *lfs[lfs.size() - 2] : toolbar, "Copy A to B");
    sheet.x = tipsX;
    sheet.y = tipsY;
    sheet.newRow (20);

    // The toolbar on its dark strip.
    sheet.band (juce::Colour (0xff2b2d31), sheet.px (28));
    {
        // One symbol skin serves both arrows and the four later symbol buttons.
        auto& sym = make<LookAndFeelToolbarSymbol> (lfs, s);
        for (int cp : { 0xf060, 0xf061 })
        {
            auto& t = add<juce::ToggleButton> (cs, sym);
            t.setButtonText (juce::String::charToString ((juce::juce_wchar) cp));
            if (cp == 0xf061) disabledParent.addAndMakeVisible (t);
            // Toolbar cells use a gap of 4 instead of the default 8.
            sheet.place (t, sheet.px (28), sheet.px (24), 4);
        }
        auto& ab = add<juce::ToggleButton> (cs, make<LookAndFeelToolbarAB> (lfs, s));
        sheet.place (ab, sheet.px (44), sheet.px (24), 4);
        auto& ba = add<juce::ToggleButton> (cs, make<LookAndFeelToolbarBA> (lfs, s));
        ba.setState (juce::Button::buttonDown);
        sheet.place (ba, sheet.px (44), sheet.px (24), 4);
        auto& copy = add<juce::ToggleButton> (cs, toolbar);
        copy.setButtonText ("A > B");
        sheet.place (copy, sheet.px (50), sheet.px (24), 4);
        auto& box = add<juce::ComboBox> (cs, toolbar);
        box.addItem ("Default", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        sheet.place (box, sheet.px (200), sheet.px (24), 4);
        for (int cp : { 0xf0d8, 0xf0d7, 0xf128, 0xf013 })
        {
            auto& t = add<juce::ToggleButton> (cs, sym);
            t.setButtonText (juce::String::charToString ((juce::juce_wchar) cp));
            if (cp == 0xf128) t.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffa500));
            sheet.place (t, sheet.px (28), sheet.px (24), 4);
        }
        auto& quality = add<juce::TextButton> (cs, toolbar);
        quality.setButtonText ("Quality: Precise");
        sheet.place (quality, sheet.px (120), sheet.px (24), 4);
    }
    sheet.newRow (20);

    // An alert box, drawn by the overlay skin (an alert window itself needs a display).
    {
        juce::AttributedString text;
        // Title and question in the custom font at 12 scaled by s, with a blank line between them.
        text.append ("Delete preset\n\nAre you sure?", getCustomFont (12.0f * s), juce::Colour (0xff111111));
        juce::TextLayout layout;
        // Wraps at px (280), the same width as the text area passed to drawAlertPanel below.
        layout.createLayout (text, (float) sheet.px (280));

        juce::Image alert (juce::Image::ARGB, sheet.px (320), sheet.px (140), true);
        {
            juce::Graphics ag (alert);
            // The text area sits at (20, 10) design units inside the 320 by 140 panel and is 280
            // by 100 in size.
            overlay.drawAlertPanel (ag, alert.getWidth(), alert.getHeight(), { sheet.px (20), sheet.px (10), sheet.px (280), sheet.px (100) }, layout);
        }
        // The alert is the last drawing, so the pen is not moved afterwards.
        sheet.g.drawImageAt (alert, sheet.x, sheet.y);
    }

    // Every component drops its skin pointer before return, while the skins in lfs still exist.
    for (auto& c : cs)
        c->setLookAndFeel (nullptr);

    return sheet.image;
}
} // namespace

TEST (SkinSheet, EverySkinPaintsAtEveryScale)
{
    // With the variable unset, the sheets are only painted and checked for validity, and no file
    // is written.
    const char* dir = std::getenv ("VELL_SKIN_SHEET_DIR");

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        // Labels any failure inside this loop with the scale.
        SCOPED_TRACE (s);
        const auto sheet = renderSheet (s);
        ASSERT_TRUE (sheet.isValid());

        if (dir != nullptr)
        {
            // Names the file after the scale as a percent, giving skins100, skins125 and skins150.
            const auto file = juce::File (dir).getChildFile ("skins" + juce::String (juce::roundToInt (s * 100)) + ".png");
            // FileOutputStream writes after any existing content, so an old sheet is deleted first
            // to leave only the new PNG.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (sheet, out);
        }
    }
}
