// FormStorage holds the designer window's settings that survive a restart
// and keeps them as text values under HKEY_CURRENT_USER
// "Software\Velmar\POS\Parser":
//
//   ReplaceDialog1.FindText, ReplaceDialog1.ReplaceText   find/replace texts
//   LeftPanel.Width     splitter position (default 521)
//   CheckBox1.Checked   "Dos to windows" ("True"/"False", default off)
//   Filter              file-type index (default 0)
//   Str                 connection string (default empty)
//   Index               register model index (default 0)
//   Dir                 folder of the file chooser (default empty)
//   Left, Top, Width, Height, State   the window's placement: the outer
//                       corner of its frame, the size of its inside, and
//                       whether it was maximized (the normal place then)
//
// A value that is missing, not text, or not a whole number where one is
// expected reads as its default. The connection string is read and written
// without any password it may hold.
#ifndef POSBRIDGE_DESIGNER_FORMSTORAGE_H_
#define POSBRIDGE_DESIGNER_FORMSTORAGE_H_

#include <optional>
#include <string>

class FormStorage {
 public:
  static constexpr const char* kKey = "Software\\Velmar\\POS\\Parser";
  static constexpr int kDefaultLeftPanelWidth = 521;
  // The longest text read back.
  static constexpr unsigned kMaxText = 10240;

  // The window state ordinals: normal, minimized, maximized.
  enum WindowState { kNormal = 0, kMinimized = 1, kMaximized = 2 };

  struct Placement {
    int left = 0;  // the outer corner, frame included
    int top = 0;
    int width = 0;  // the inside, frame excluded
    int height = 0;
    int state = kNormal;
  };

  std::string find_text;
  std::string replace_text;
  int left_panel_width = kDefaultLeftPanelWidth;
  bool dos_to_windows = false;
  int filter_index = 0;
  std::string connection;
  int model_index = 0;
  std::string folder;
  std::optional<Placement> placement;  // none until a window was closed once

  // The settings stored, with the defaults for whatever is not.
  static FormStorage Load();
  // Stores every setting, as one registry operation (platform/registry/
  // RegistryOperation.h): a lock another program holds is waited for once,
  // 5 s at most. False when the key cannot be written.
  bool Save() const;
};

#endif  // POSBRIDGE_DESIGNER_FORMSTORAGE_H_
