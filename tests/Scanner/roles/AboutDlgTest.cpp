/*
 * Checks that the about box follows its template and that dialog units turn into the right number
 * of pixels. The expected sizes are computed from the dialog's own font, because the units depend
 * on it, so they hold whichever font is in use.
 */
#include "roles/CAboutDlg.h"
#include "DialogUnits.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AboutDlg, IsBuiltFromItsTemplateInDialogUnits)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "About Scanner");
    const DialogUnits units(dlg.font());
    EXPECT_EQ(dlg.width(), units.ToPixelsX(170));
    EXPECT_EQ(dlg.height(), units.ToPixelsY(62));

    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("control1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), units.ToPixels(113, 41, 50, 14));

    QStringList texts;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Scanner, Version 0.0.001"));

    dlg.show();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QCoreApplication::applicationDirPath() + "/about-box.png");
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height, 62 * 16 / 8 = 124. Dropping the fraction would give 297 and 1 for the two widths.
TEST(DialogUnits, ConvertWithRounding)
{
    const DialogUnits units(7, 16);
    EXPECT_EQ(units.ToPixelsX(170), 298);  // 170 * 7 / 4 = 297.5
    EXPECT_EQ(units.ToPixelsY(62), 124);
    EXPECT_EQ(units.ToPixelsX(1), 2);      // 1.75
    EXPECT_EQ(units.ToPixelsY(3), 6);
}
