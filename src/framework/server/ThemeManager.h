// The window metrics of the Ext JS themes, one set per theme, which the web forms use to
// turn client sizes into window sizes. The server module owns one manager for its life.
#pragma once

namespace orv {

// The metrics of one theme, in pixels. The defaults stand for a theme whose style sheet
// gives none.
struct TOrvThemeProps {
  int WindowHeaderHeight = 26;
  int BorderLeftWidth = 6;
  int BorderBottomWidth = 0;
  int TabInnerBorderBottom = 0;
  int SecondHeaderHeight = 0;  // of the windows without a frame
  int SecondSideWidth = 0;
  int SecondBottomWidth = 0;
};

class TOrvThemeManager {
 public:
  const TOrvThemeProps& DefaultProps() const { return FDefaultProps; }

 private:
  const TOrvThemeProps FDefaultProps;
};

}  // namespace orv
