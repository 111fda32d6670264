#pragma once

// The behaviour variants that lists and editors choose from. Every list and editor names one of
// each in its descriptor; the windows themselves hold no per-table behaviour.

// What a list does when it is shown.
enum class ListShowRule {
    OpensEditorClearsAnswer,   // an empty data set opens the editor first; then the answer is cleared
    OpensEditorKeepsMode,      // an empty data set opens the editor first; the caller's mode stays
    ClearsAnswerOnly,          // the answer is cleared; an empty list shows empty
};

// What a double-click on a grid row does.
enum class DoubleClickRule {
    Choose,   // always chooses the row
    ByMode,   // chooses when opened with "Select", otherwise changes the row
};

// Which answer a caller finds after a list closed.
enum class ListCloseRule {
    None,                       // whatever the answer text holds
    CancelUnlessOkOrSelected,   // "Ok" and "Selected" stay; anything else becomes "Cancel"
    CancelUnlessOk,             // "Ok" stays; anything else becomes "Cancel"
};

// How an editor stores its record on "Зберегти".
enum class PostingRule {
    Post,            // post the record
    PostAndReread,   // post when changed, then read the data set again on the same row
};

// What closing an editor other than by its buttons does to the pending change.
enum class EditorCloseRule {
    Abandon,
    None,
};

// The answers and modes the windows exchange through their answer text.
namespace formmode {
inline constexpr const char *New = "New";
inline constexpr const char *Edit = "Edit";
inline constexpr const char *Select = "Select";
inline constexpr const char *Ok = "Ok";
inline constexpr const char *Selected = "Selected";
inline constexpr const char *Cancel = "Cancel";
}  // namespace formmode
