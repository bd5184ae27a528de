// Every menu item and every dialog of the editor has help: the menus and
// dialog templates come from the editor's compiled resources, the panels
// from the help source that the build compiles into WEXA.hlp.
//
// A text item of a menu has a panel with the item's id whose title is the
// item's text as the menu shows it (without the mnemonic "~" and without
// the key after the tab), or, in a context menu, a term of the context
// menu's panel that is exactly that text. A bitmap item has a panel of its
// own or a term of its menu's panel (the toolbar's buttons). A dialog has a
// panel with its id, titled with the dialog's title where it has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "codepage.h"
#include "pm/pmwin.h"
#include "helpfile.h"
#include "helpsource.h"
#include "resources.h"
#include "wexa_res.h"

namespace {

using pm::help::Block;
using pm::help::BlockKind;
using pm::help::Document;
using pm::help::Panel;
using pm::help::ParseSourceFile;
using pm::help::PlainText;
using pm::help::RunKind;
using pm::help::SourceError;

std::string MenuName(const std::string& text) {
    std::string s = text.substr(0, text.find('\t'));
    std::string out;
    for (char c : s)
        if (c != '~') out += c;
    return out;
}

const Document& Help() {
    static Document doc = [] {
        Document d;
        SourceError err;
        EXPECT_TRUE(ParseSourceFile(HELP_SOURCE_DIR "/wexa.help", &d, &err)) << err.Text();
        return d;
    }();
    return doc;
}

std::vector<std::string> Terms(const Panel& p) {
    std::vector<std::string> v;
    for (const Block& b : p.blocks)
        if (b.kind == BlockKind::Term) v.push_back(PlainText(b.runs));
    return v;
}

// The panel that describes the items of a menu that have no panel of their
// own (the context menus' common items, the toolbar's buttons).
uint16_t MenuPanel(uint32_t idMenu) { return idMenu == ID_POPUP_FULL ? ID_POPUP_EDIT : uint16_t(idMenu); }

struct Checker {
    const Document& doc;
    std::set<uint16_t> seenItems;
    int cItems = 0;

    void Items(uint32_t idMenu, const std::vector<pm::res::MenuItemTemplate>& items, int* cBitmapsWithoutPanel) {
        for (const auto& it : items) {
            if (it.style & MIS_SEPARATOR) continue;
            SCOPED_TRACE(testing::Message() << "menu " << idMenu << " item " << it.id);
            cItems++;
            const Panel* own = doc.Find(it.id);
            if (it.style & MIS_BITMAP) {
                if (!own) ++*cBitmapsWithoutPanel;
            } else {
                std::string name = MenuName(it.text);
                ASSERT_FALSE(name.empty());
                if (own && own->title == name) {
                    // its own panel
                } else {
                    const Panel* menu = doc.Find(MenuPanel(idMenu));
                    ASSERT_NE(menu, nullptr) << "no panel for \"" << pm::cp850::ToUtf8(name) << "\"";
                    std::vector<std::string> terms = Terms(*menu);
                    EXPECT_NE(std::find(terms.begin(), terms.end(), name), terms.end())
                        << "no panel and no term of panel " << MenuPanel(idMenu) << " names \""
                        << pm::cp850::ToUtf8(name) << "\"";
                }
            }
            Items(idMenu, it.submenu, cBitmapsWithoutPanel);
        }
    }
};

TEST(HelpCoverage, EveryMenuItemHasAPanelThatNamesIt) {
    const Document& doc = Help();
    ASSERT_FALSE(doc.panels.empty());
    Checker c{doc};
    int cMenus = 0;
    for (uint32_t id = 1; id < 65535; ++id) {
        pm::res::MenuTemplate m;
        if (!pm::res::LoadMenuTemplate(0, id, &m)) continue;
        cMenus++;
        int cBitmaps = 0;
        c.Items(id, m.items, &cBitmaps);
        if (cBitmaps) {
            // Buttons without a panel of their own: one term each in the
            // menu's panel, each leading to the command's panel.
            const Panel* p = doc.Find(MenuPanel(id));
            ASSERT_NE(p, nullptr) << "menu " << id;
            int cLinkedTerms = 0;
            for (const Block& b : p->blocks)
                if (b.kind == BlockKind::Term) {
                    for (const pm::help::Run& r : b.desc) {
                        if (r.kind == RunKind::Link) {
                            cLinkedTerms++;
                            break;
                        }
                    }
                }
            EXPECT_EQ(cLinkedTerms, cBitmaps) << "menu " << id;
        }
    }
    // At least the menu bar, the toolbar and the two context menus.
    EXPECT_GE(cMenus, 4);
    EXPECT_GT(c.cItems, 40);
}

TEST(HelpCoverage, EveryDialogHasAPanelWithItsTitle) {
    const Document& doc = Help();
    int cDialogs = 0;
    for (uint32_t id = 1; id < 65535; ++id) {
        pm::res::DialogTemplate t;
        if (!pm::res::LoadDialogTemplate(0, id, &t)) continue;
        cDialogs++;
        SCOPED_TRACE(testing::Message() << "dialog " << id);
        const Panel* p = doc.Find(uint16_t(id));
        ASSERT_NE(p, nullptr);
        if (!t.frame.text.empty()) {
            EXPECT_EQ(p->title, t.frame.text);
        } else {
            EXPECT_NE(p->title.find("Wexapad"), std::string::npos);
        }
    }
    // At least the five of the editor itself.
    EXPECT_GE(cDialogs, 5);
}

// F1 in a dialog shows its panel: the help table has an item for every
// dialog of the editor, whose extended help panel is the dialog's panel and
// whose subtable names only panels that exist.
TEST(HelpCoverage, EveryDialogHasAHelpTableItemForItsPanel) {
    const Document& doc = Help();
    std::vector<pm::res::HelpItem> items;
    ASSERT_TRUE(pm::res::LoadHelpTable(0, ID_HELPTABLE, &items));
    int cDialogs = 0;
    for (uint32_t id = 1; id < 65535; ++id) {
        pm::res::DialogTemplate t;
        if (!pm::res::LoadDialogTemplate(0, id, &t)) continue;
        cDialogs++;
        SCOPED_TRACE(testing::Message() << "dialog " << id);
        auto it =
            std::find_if(items.begin(), items.end(), [&](const pm::res::HelpItem& h) { return h.idAppWindow == id; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->idExtPanel, id);
        EXPECT_NE(doc.Find(it->idExtPanel), nullptr);
        std::vector<uint16_t> words;
        if (it->idSubTable && pm::res::LoadHelpSubTable(0, it->idSubTable, &words)) {
            for (size_t i = 1; i < words.size(); i += 2) EXPECT_NE(doc.Find(words[i]), nullptr) << words[i];
        }
    }
    EXPECT_GE(cDialogs, 7);
}

// The panels the help table and subtable name exist, and the extended help
// panel reaches every menu's panel through its links.
TEST(HelpCoverage, HelpTablePanelsExistAndTheExtendedHelpLinksEveryMenu) {
    const Document& doc = Help();
    std::vector<pm::res::HelpItem> items;
    ASSERT_TRUE(pm::res::LoadHelpTable(0, ID_HELPTABLE, &items));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].idAppWindow, ID_WEXA);
    const Panel* ext = doc.Find(items[0].idExtPanel);
    ASSERT_NE(ext, nullptr);
    std::vector<uint16_t> words;
    ASSERT_TRUE(pm::res::LoadHelpSubTable(0, items[0].idSubTable, &words));
    for (size_t i = 1; i < words.size(); i += 2) EXPECT_NE(doc.Find(words[i]), nullptr) << words[i];
    std::set<uint16_t> linked;
    for (const Block& b : ext->blocks) {
        for (const auto* runs : {&b.runs, &b.desc}) {
            for (const pm::help::Run& r : *runs) {
                if (r.kind == RunKind::Link) linked.insert(r.target);
            }
        }
    }
    pm::res::MenuTemplate bar;
    ASSERT_TRUE(pm::res::LoadMenuTemplate(0, ID_MENUBAR, &bar));
    for (const auto& sub : bar.items) {
        EXPECT_TRUE(linked.count(sub.id)) << "menu " << sub.id;
        for (const auto& it : sub.submenu) {
            if (it.style & MIS_SEPARATOR) continue;
            EXPECT_TRUE(linked.count(it.id)) << "item " << it.id;
        }
    }
    for (uint16_t id : {uint16_t(ID_TOOLBAR), uint16_t(ID_POPUP_EDIT), uint16_t(IDC_TOGGLEMENU)})
        EXPECT_TRUE(linked.count(id)) << id;
}

// A menu item's panel names its key as the menu shows it after the tab
// (the blanks around "+" left out): "Alt + Rückstelltaste" in the menu is
// "Alt+Rückstelltaste" in its panel, not another name for the same key.
TEST(HelpCoverage, ItemPanelsNameTheKeysAsTheirMenuItemsShowThem) {
    const Document& doc = Help();
    pm::res::MenuTemplate bar;
    ASSERT_TRUE(pm::res::LoadMenuTemplate(0, ID_MENUBAR, &bar));
    int cKeys = 0;
    for (const auto& sub : bar.items) {
        for (const auto& it : sub.submenu) {
            size_t tab = it.text.find('\t');
            if ((it.style & MIS_SEPARATOR) || tab == std::string::npos) continue;
            std::string key;
            for (char c : it.text.substr(tab + 1))
                if (c != ' ') key += c;
            SCOPED_TRACE(testing::Message() << "item " << it.id << " key " << pm::cp850::ToUtf8(key));
            const Panel* p = doc.Find(it.id);
            ASSERT_NE(p, nullptr);
            std::string text;
            for (const Block& b : p->blocks) text += PlainText(b.runs) + " " + PlainText(b.desc) + " ";
            EXPECT_NE(text.find(key), std::string::npos) << pm::cp850::ToUtf8(text);
            cKeys++;
        }
    }
    EXPECT_GE(cKeys, 12);
}

}  // namespace
