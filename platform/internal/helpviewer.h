// The help viewer: a frame window that shows the panels of a help file or
// manual, with links, back, contents, index and search. The help manager
// (platform/help/help.cpp) opens one per help instance; the view program
// opens one for a manual.
#pragma once

#include <memory>
#include <string>

#include "helpfile.h"
#include "pm/pmwin.h"

namespace pm::help {

// Ids of the viewer's controls (children of its client window).
enum : USHORT {
    kIdBack = 101,
    kIdContents = 102,
    kIdIndex = 103,
    kIdSearchText = 104,
    kIdSearch = 105,
    kIdScroll = 106,
    kIdPrint = 107,
};

// The client class of the viewer ("PMHelpViewer" in the dump).
extern const char* const kViewerClass;

// Creates an invisible viewer frame for `doc` with the title `titleCp850`,
// owned by hwndOwner (0: none). Closing it hides it, or, with fQuitOnClose,
// posts WM_QUIT (the view program). Returns the frame.
HWND CreateViewer(std::shared_ptr<const Document> doc, const std::string& titleCp850, HWND hwndOwner,
                  bool fQuitOnClose);

// Shows panel `id` of the viewer's document and makes the viewer visible
// and active; false (and nothing changes) when there is no such panel.
bool ViewerShowPanel(HWND hwndFrame, uint16_t id);
// The help manager's own help on using the help window.
void ViewerShowHelpOnHelp(HWND hwndFrame);
void ViewerShowContents(HWND hwndFrame);
void ViewerShowIndex(HWND hwndFrame);
// Lists the panels whose title or text holds `cp850` (letter case ignored).
void ViewerSearch(HWND hwndFrame, const std::string& cp850);
// Goes back to the page shown before; false when there is none.
bool ViewerBack(HWND hwndFrame);
// The title of the page now shown (code page 850), for tests.
std::string ViewerPageTitle(HWND hwndFrame);
// The middle of the first box of link i of the page (screen coordinates)
// and the number of links, for tests that click them.
int ViewerLinkCount(HWND hwndFrame);
bool ViewerLinkPoint(HWND hwndFrame, int i, POINTL* pptlScreen);

// The help manager's document of help on using help (built in, German).
std::shared_ptr<const Document> HelpOnHelpDocument();

}  // namespace pm::help
