// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "fakeservices.h"
#include "testdir.h"

#include <QObject>
#include <QWidget>

#include <memory>

class QDialog;

namespace chimlark::test {

//! The ground a dialog's tests stand on: a temporary tree, the recording fakes (settings under
//! config/) and a shown owner window in the controls' font, made afresh for every test.
class DialogTest : public QObject
{
protected:
    //! From the test's init: makes the tree, the fakes and the owner, and shows the owner.
    void openOwner();
    //! From the test's cleanup, once the dialog is gone.
    void closeOwner();

    //! Shows the dialog and waits until the application takes it for the active window: a dialog
    //! counts as active as soon as its owner does.
    static void showActive(QDialog& dialog);
    //! A modal window of a fixed size with a title and a close box, and no minimize or maximize.
    static void verifyDialogWindow(const QDialog& dialog);

    std::unique_ptr<TestDir> dir;
    std::unique_ptr<FakeServiceSet> fakes;
    std::unique_ptr<QWidget> owner;
};

} // namespace chimlark::test
