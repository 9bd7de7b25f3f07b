#include "ScannerDlgFixture.h"

#include "EventPump.h"
#include "suppliers/CBase_ADO.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
constexpr int32_t kOBrien = 1;
constexpr int32_t kSmith = 2000000000;
constexpr int32_t kGreenValley = 42;

// What the dialog does to the supplier field between two searches the user types.
enum class Between { Batch, PickOtherRow, PickSameRow };

struct TypingCase {
    const char* name;
    Between between;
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

    QLineEdit& Field() const { return *m_dlg->m_cbSupplier->lineEdit(); }

    void Type(const char* keys) { QTest::keyClicks(&Field(), keys); }

    // Opens the drop-down list and takes the supplier's row with the keyboard.
    void PickFromList(int32_t id)
    {
        QComboBox& combo = *m_dlg->m_cbSupplier;
        combo.showPopup();
        combo.view()->setCurrentIndex(combo.model()->index(combo.findData(id), 0));
        QTest::keyClick(combo.view(), Qt::Key_Return);
    }

    void ScanOneBatch()
    {
        ScriptPages("D");
        QTest::mouseClick(m_dlg->m_btnScan, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() == 1; }, 5000));
        EndBatch();
        ASSERT_EQ(m_dlg->m_cbSupplier->currentText(), "");
        ASSERT_FALSE(m_dlg->m_btnScan->isEnabled());
    }
};

const TypingCase kTypingCases[] = {
    {"AfterABatch", Between::Batch, "ob", "OBR01 O'Brien Feeds", kOBrien},
    {"AfterAPickFromTheList", Between::PickOtherRow, "gr", "GRE01 Green Valley Ltd.", kGreenValley},
    {"AfterTheSameRowIsPickedAgain", Between::PickSameRow, "sm", "SMI01 Smith & Sons", kSmith},
};
}

TEST_P(SupplierTypingTest, TheNextSearchStartsAfresh)
{
    const TypingCase& c = GetParam();
    switch (c.between) {
    case Between::Batch:
        ScanOneBatch();
        break;
    case Between::PickOtherRow:
        PickFromList(kSmith);
        ASSERT_EQ(m_dlg->m_nSelectedNAID, kSmith);
        break;
    case Between::PickSameRow:
        PickFromList(kOBrien);
        ASSERT_EQ(m_dlg->m_cbSupplier->currentText(), "OBR01 O'Brien Feeds");
        break;
    }
    QTest::keyClick(&Field(), Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    EXPECT_EQ(m_dlg->m_cbSupplier->currentText().toStdString(), c.rowText);
    EXPECT_EQ(m_dlg->m_nSelectedNAID, c.id);
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Suppliers, SupplierTypingTest, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });
