#include "ScannerDlgFixture.h"

#include "EventPump.h"
#include "suppliers/CBase_ADO.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {
constexpr int32_t kOBrien = 1;
constexpr int32_t kSmith = 2000000000;
constexpr int32_t kGreenValley = 42;
constexpr int32_t kPlainSupplier = 503;

// What the dialog does to the supplier field between two searches the user types.
enum class Between { Nothing, Batch, PickOtherRow, PickSameRow, PickWithTheKeyboard, PickWithTheMouse, FailedStart };

// How the user selects the field's text before typing the second search.
enum class Selecting { Nothing, ControlA, EndThenShiftHome, MouseDrag };

struct TypingCase {
    const char* name;
    Between between;
    Selecting selecting;
    const char* typed;     // the second search, typed over whatever the field then holds
    const char* rowText;   // the row it finds
    int32_t id;
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The Document Scanner over the supplier database fixture; the first search, "ob", has
// already chosen O'Brien Feeds by typing.
class SupplierTypingTest : public ScannerDlgFixture, public ::testing::WithParamInterface<TypingCase> {
protected:
    void SetUp() override
    {
        ScannerDlgFixture::SetUp();
        m_folder.MakeFolder("Data");
        ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/suppliers.mdb"),
                                QString::fromStdString(m_folder.PathOf("Data/Farm.mdb"))));
        m_app->m_strDbPath = "Data/Farm.mdb";
        ASSERT_TRUE(m_app->LoadSuppliers());
        CBase_ADO::Shutdown();
        ScriptSources({MakeSource("FUJITSU", "Scanner", "PaperStream IP fi-6110dj")});
        OpenDialog();
        Type("ob");
        ASSERT_EQ(m_dlg->m_nSelectedNAID, kOBrien);
    }

    QComboBox& Combo() const { return *m_dlg->m_cbSupplier; }
    QLineEdit& Field() const { return *Combo().lineEdit(); }

    // Keys go where the user's keys go: to the combo, which hands its field the editing keys.
    void Type(const char* keys) { QTest::keyClicks(&Combo(), keys); }

    // Opens the drop-down list and takes the supplier's row with the keyboard.
    void PickFromList(int32_t id)
    {
        Combo().showPopup();
        Combo().view()->setCurrentIndex(Combo().model()->index(Combo().findData(id), 0));
        QTest::keyClick(Combo().view(), Qt::Key_Return);
    }

    // F4 opens the list on the current row; the arrow keys walk to the supplier's row.
    void PickWithTheKeyboard(int32_t id)
    {
        QTest::keyClick(&Combo(), Qt::Key_F4);
        ASSERT_TRUE(Combo().view()->isVisible());
        QAbstractItemView& list = *Combo().view();
        const int row = Combo().findData(id);
        while (list.currentIndex().row() != row)
            QTest::keyClick(&list, list.currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Return);
    }

    // A click on the combo's arrow opens the list; a click on the supplier's row takes it.
    void PickWithTheMouse(int32_t id)
    {
        QStyleOptionComboBox option;
        option.initFrom(&Combo());
        option.editable = true;
        const QRect arrow =
            Combo().style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &Combo());
        QTest::mouseClick(&Combo(), Qt::LeftButton, {}, arrow.center());
        QAbstractItemView& list = *Combo().view();
        ASSERT_TRUE(list.isVisible());
        const QPoint row = list.visualRect(Combo().model()->index(Combo().findData(id), 0)).center();
        // The list takes a click only once the mouse has moved from where the list was opened.
        // QTest moves a mouse without buttons through the cursor, which may already be there.
        QMouseEvent move(QEvent::MouseMove, row, list.viewport()->mapToGlobal(row), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
        ASSERT_FALSE(list.isVisible());
    }

    void ScanOneBatch()
    {
        ScriptPages("D");
        QTest::mouseClick(m_dlg->m_btnScan, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() == 1; }, 60000));
        EndBatch();
        ASSERT_EQ(Combo().currentText(), "");
        ASSERT_FALSE(m_dlg->m_btnScan->isEnabled());
    }

    // No scanner is found and the user declines to pick one: the batch never starts.
    void FailToStart()
    {
        ScriptSources({});
        QTest::mouseClick(m_dlg->m_btnScan, Qt::LeftButton);
        ASSERT_EQ(m_boxes.Texts().size(), 1u);
        ASSERT_TRUE(m_dlg->isEnabled());
        ASSERT_EQ(Combo().currentText(), "OBR01 O'Brien Feeds");
    }

    void Select(Selecting selecting)
    {
        switch (selecting) {
        case Selecting::Nothing:
            break;
        case Selecting::ControlA:
            QTest::keyClick(&Combo(), Qt::Key_A, Qt::ControlModifier);
            break;
        case Selecting::EndThenShiftHome:
            QTest::keyClick(&Combo(), Qt::Key_End);
            QTest::keyClick(&Combo(), Qt::Key_Home, Qt::ShiftModifier);
            break;
        case Selecting::MouseDrag: {
            const QRect text = Field().rect();
            const QPoint end(text.right() - 1, text.center().y()), start(text.left() + 1, text.center().y());
            QTest::mousePress(&Field(), Qt::LeftButton, {}, end);
            QTest::mouseMove(&Field(), start);
            QTest::mouseRelease(&Field(), Qt::LeftButton, {}, start);
            break;
        }
        }
        if (selecting != Selecting::Nothing) {
            ASSERT_EQ(Field().selectedText(), Field().text());
        }
    }
};

const TypingCase kTypingCases[] = {
    {"AfterABatch", Between::Batch, Selecting::ControlA, "ob", "OBR01 O'Brien Feeds", kOBrien},
    {"AfterAPickFromTheList", Between::PickOtherRow, Selecting::ControlA, "gr", "GRE01 Green Valley Ltd.",
     kGreenValley},
    {"AfterTheSameRowIsPickedAgain", Between::PickSameRow, Selecting::ControlA, "sm", "SMI01 Smith & Sons", kSmith},
    {"OverAPickWithTheKeyboard", Between::PickWithTheKeyboard, Selecting::Nothing, "ob", "OBR01 O'Brien Feeds",
     kOBrien},
    {"OverAPickWithTheMouse", Between::PickWithTheMouse, Selecting::Nothing, "ob", "OBR01 O'Brien Feeds", kOBrien},
    {"OverControlA", Between::Nothing, Selecting::ControlA, "gr", "GRE01 Green Valley Ltd.", kGreenValley},
    {"OverEndThenShiftHome", Between::Nothing, Selecting::EndThenShiftHome, "gr", "GRE01 Green Valley Ltd.",
     kGreenValley},
    {"OverAMouseDrag", Between::Nothing, Selecting::MouseDrag, "gr", "GRE01 Green Valley Ltd.", kGreenValley},
    {"OverControlAAfterAFailedStart", Between::FailedStart, Selecting::ControlA, "pl", " Plain Supplier",
     kPlainSupplier},
};
}

TEST_P(SupplierTypingTest, TheNextSearchStartsAfresh)
{
    const TypingCase& c = GetParam();
    switch (c.between) {
    case Between::Nothing:
        break;
    case Between::Batch:
        ScanOneBatch();
        break;
    case Between::PickOtherRow:
        PickFromList(kSmith);
        ASSERT_EQ(m_dlg->m_nSelectedNAID, kSmith);
        break;
    case Between::PickSameRow:
        PickFromList(kOBrien);
        ASSERT_EQ(Combo().currentText(), "OBR01 O'Brien Feeds");
        break;
    case Between::PickWithTheKeyboard:
        PickWithTheKeyboard(kSmith);
        break;
    case Between::PickWithTheMouse:
        PickWithTheMouse(kSmith);
        break;
    case Between::FailedStart:
        FailToStart();
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    if (c.between == Between::PickWithTheKeyboard || c.between == Between::PickWithTheMouse) {
        ASSERT_EQ(m_dlg->m_nSelectedNAID, kSmith);
        EXPECT_EQ(Field().selectedText().toStdString(), "SMI01 Smith & Sons") << "the picked row's text is selected";
        const QString shot = QStringLiteral(ARTIFACT_DIR "/supplier-picked-%1.png").arg(QLatin1String(c.name));
        EXPECT_TRUE(m_dlg->grab().save(shot));
    }
    Select(c.selecting);
    ASSERT_FALSE(HasFatalFailure());
    Type(c.typed);
    EXPECT_EQ(Combo().currentText().toStdString(), c.rowText);
    EXPECT_EQ(m_dlg->m_nSelectedNAID, c.id);
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Suppliers, SupplierTypingTest, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });
