// What the LV2 bundle tells hosts about the plug-in beyond its ports: its
// class, licence and maintainer, and a label for its X11 UI when it has one.
#include "BuiltPlugins.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <lilv/lilv.h>

#include <string>

namespace
{
// SetUp looks the plug-in up by this URI, so a bundle that declares the plug-in under any other
// URI fails there, before any test body runs.
const char* const pluginUri = "https://quellwoodlabs.example/plugins/zmk-vell";
// Namespace prefixes: the tests append a local name such as EQPlugin or license to build the full
// class or predicate URI.
const char* const lv2 = "http://lv2plug.in/ns/lv2core#";
const char* const doap = "http://usefulinc.com/ns/doap#";

// A lilv world holding the built bundle only, every file of it loaded.
class Lv2Metadata : public ::testing::Test
{
protected:
    // The world holds only the built bundle, so every answer comes from its own files and not from
    // other plug-ins installed on the machine.
    void SetUp() override
    {
        const auto bundle = juce::File (VELL_BUILT_LV2_BINARY).getParentDirectory();
        // lilv takes a bundle as a directory URI, which is why the path gets a trailing separator.
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr,
                                                 juce::File::addTrailingSeparator (bundle.getFullPathName()).toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        // The lookup URI comes from node(), which keeps it for TearDown to free; ASSERT_NE here
        // stops the test before any body uses a null plugin.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node (pluginUri));
        ASSERT_NE (plugin, nullptr);
        // Loads the data the bundle attaches to the plug-in's URI, so that the queries below see
        // those statements and not only the manifest's.
        lilv_world_load_resource (world, lilv_plugin_get_uri (plugin));
    }

    void TearDown() override
    {
        // Every URI made through node() is freed here, before the world that made it.
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    // A URI node freed with the world.
    const LilvNode* node (const std::string& uri)
    {
        nodes.push_back (lilv_new_uri (world, uri.c_str()));
        return nodes.back();
    }

    // Returns the first value of predicate on subject as text, or an empty string when there is
    // none; lilv_world_get hands back a node of the caller's, which is freed once copied.
    std::string get (const LilvNode* subject, const std::string& predicate)
    {
        LilvNode* value = lilv_world_get (world, subject, node (predicate), nullptr);
        const std::string text = value != nullptr ? lilv_node_as_string (value) : "";
        lilv_node_free (value);
        return text;
    }

    // Made with each fixture, so every test starts from a fresh world that TearDown frees.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};
} // namespace

TEST_F (Lv2Metadata, DeclaresAnEqualiserUnderTheGplVersion3)
{
    const auto* uri = lilv_plugin_get_uri (plugin);
    const auto* rdfType = node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    // Both classes must be stated: the equaliser class and the general plugin class.
    EXPECT_TRUE (lilv_world_ask (world, uri, rdfType, node (std::string (lv2) + "EQPlugin")));
    EXPECT_TRUE (lilv_world_ask (world, uri, rdfType, node (std::string (lv2) + "Plugin")));

    LilvNode* license = lilv_world_get (world, uri, node (std::string (doap) + "license"), nullptr);
    ASSERT_NE (license, nullptr);
    EXPECT_TRUE (lilv_node_is_uri (license));
    EXPECT_STREQ (lilv_node_as_uri (license), "http://spdx.org/licenses/GPL-3.0-only");
    lilv_node_free (license);
}

TEST_F (Lv2Metadata, NamesItsMaintainerWithAMailAddress)
{
    LilvNode* name = lilv_plugin_get_author_name (plugin);
    LilvNode* mail = lilv_plugin_get_author_email (plugin);
    ASSERT_NE (name, nullptr);
    ASSERT_NE (mail, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Quellwood Labs");
    // The address is read as a URI, so the mailto scheme is part of the expected value.
    EXPECT_STREQ (lilv_node_as_uri (mail), "mailto:support@quellwoodlabs.example");
    lilv_node_free (name);
    lilv_node_free (mail);
}
// Every UI the bundle declares is an X11 UI in the plug-in's binary, labelled
// with the plug-in's name.
TEST_F (Lv2Metadata, LabelsItsX11Ui)
{
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    ASSERT_NE (uis, nullptr);
    // One UI is expected; the loop still checks each UI under its own trace, so a second one would
    // be reported separately.
    EXPECT_EQ (lilv_uis_size (uis), 1u);

    LILV_FOREACH (uis, i, uis)
    {
        const LilvUI* ui = lilv_uis_get (uis, i);
        SCOPED_TRACE (lilv_node_as_uri (lilv_ui_get_uri (ui)));
        EXPECT_TRUE (lilv_ui_is_a (ui, node ("http://lv2plug.in/ns/extensions/ui#X11UI")));
        // The UI's binary must be the same shared library as the plug-in's.
        EXPECT_TRUE (lilv_node_equals (lilv_ui_get_binary_uri (ui), lilv_plugin_get_library_uri (plugin)));
        EXPECT_EQ (get (lilv_ui_get_uri (ui), "http://www.w3.org/2000/01/rdf-schema#label"), "ZMK Vell");
    }
    lilv_uis_free (uis);
}
