#pragma once
// The sort buttons of the field rows: one handler for all 22, each button
// naming its field.
#include <QObject>

namespace morvane {
class TForm1;
}

namespace morvane::finding {

class SortController : public QObject {
    Q_OBJECT
public:
    // Connects the sort buttons of the window's field rows.
    explicit SortController(TForm1& form);

    // BitBtn6Click .. BitBtn16Click, BitBtn31Click .. BitBtn41Click; field 0 is F01.
    // With no database open only the enabled states change; the next open sets
    // its own order.
    void SortButtonClick(int field);

private:
    TForm1& form_;
};

}  // namespace morvane::finding
