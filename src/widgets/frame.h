// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QGroupBox>
#include <QPointer>

namespace chimlark {

//! A captioned frame. Its access key moves the focus to the next control in the tab order.
class Frame : public QGroupBox
{
    Q_OBJECT
public:
    explicit Frame(const QString& caption, QWidget* parent = nullptr);

    //! The controls that follow the frame in tab order; the access key focuses the first that can
    //! take the focus.
    void setFollowingControls(const QList<QWidget*>& controls);
    //! The control the access key would focus now, if any.
    QWidget* accessKeyTarget() const;

protected:
    bool event(QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_following;
};

} // namespace chimlark
