#pragma once

#include "ui/udpmainu.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// A shown main window whose local-address query answers 127.0.0.1.
inline std::unique_ptr<TForm1> makeForm()
{
    auto form = std::make_unique<TForm1>();
    form->IdIPWatch1.setLookup([](const std::string &) {
        return net::LookupResult{{net::Ipv4Address{{127, 0, 0, 1}}}, 0, {}};
    });
    form->show();
    return form;
}

inline void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void setText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
}

inline QStringList peerEntries(const TForm1 &form)
{
    QStringList entries;
    const QAbstractItemModel *model = form.ListBox1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->index(row, 0).data().toString();
    return entries;
}
