/*
 * Supplies the toolbar's button ids and looks up the image for an id. A button added to the list
 * needs a row in the image table too.
 */
#include "src/ecl_views/EclToolBar.h"

#include "src/res/Bitmaps.h"

#include <utility>

const std::vector<res::Id>& EclToolBarButtons()
{
    using namespace res;
    // Filled once, at the first call; later calls return the same list.
    static const std::vector<Id> buttons = [] {
        std::vector<Id> b = {ID_NEW_OUTPUT_FILE, ID_APPEND_CLIP, ID_INSERT_APPEND, ID_DELETE_ROW,
                             ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_APPLY_VTR_SETTINGS, 0,
                             ID_GOTO_FIRST_ROW, ID_GOTO_PREVIOUS_ROW, ID_GOTO_NEXT_ROW, ID_GOTO_LAST_ROW};
        // Apply Default Settings stands apart at the right.
        b.insert(b.end(), 25, 0);
        // The 13 entries above and the 25 separators put this button at index 38.
        b.push_back(ID_APPLY_DEFAULT_SETTINGS);
        return b;
    }();
    return buttons;
}

QIcon EclButtonIcon(res::Id id)
{
    using namespace res;
    static const std::pair<Id, const char*> images[] = {
        {ID_NEW_OUTPUT_FILE, "ecl_NEWOUTPUTFILE"},   {ID_APPEND_CLIP, "ecl_APPENDCLIP"},
        {ID_INSERT_APPEND, "ecl_INSERTAPPEND"},      {ID_DELETE_ROW, "ecl_DELETEROW"},
        {ID_EDIT_UNDO, "ecl_UNDO"},                  {ID_EDIT_REDO, "ecl_REDO"},
        {ID_APPLY_VTR_SETTINGS, "ecl_APPLYVTR"},     {ID_GOTO_FIRST_ROW, "ecl_GOTOFIRST"},
        {ID_GOTO_PREVIOUS_ROW, "ecl_GOTOPREVIOUS"},  {ID_GOTO_NEXT_ROW, "ecl_GOTONEXT"},
        {ID_GOTO_LAST_ROW, "ecl_GOTOLAST"},          {ID_APPLY_DEFAULT_SETTINGS, "ecl_APPLYDEFAULT"},
    };
    // A plain search through the pairs; an id without a row gives an empty QIcon.
    for (const auto& [button, name] : images)
        if (button == id)
            return LoadIcon(QString::fromLatin1(name));
    return {};
}
