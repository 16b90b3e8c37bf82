// One owner per component: the owner frees it, and a parent freed first never frees it through Qt.

#include "Forms.h"
#include "Spin.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

TEST(Ownership, AControlOnAnotherFormOutlivesThatForm)
{
    auto owner = std::make_unique<TForm>(nullptr);
    auto* parent = new TForm(nullptr);
    auto* spinEdit = new TCSpinEdit(owner.get());
    auto* button = new TButton(owner.get());
    spinEdit->SetParent(parent);
    button->SetParent(parent);

    delete parent;

    // Both still work, with widgets of their own, and their owner frees them once.
    ASSERT_NE(spinEdit->Widget(), nullptr);
    EXPECT_EQ(spinEdit->Parent(), nullptr);
    spinEdit->SetValue(12);
    EXPECT_EQ(spinEdit->Value(), 12);
    button->SetCaption("still here");
    EXPECT_EQ(button->Widget()->parentWidget(), nullptr);
    owner.reset();
}

TEST(Ownership, FreeingAComponentDirectlyTakesItOffItsOwnersList)
{
    auto owner = std::make_unique<TForm>(nullptr);
    auto* button = new TButton(owner.get());
    button->SetName("Button1");
    button->SetParent(owner.get());
    const int before = owner->ComponentCount();
    delete button;
    EXPECT_EQ(owner->ComponentCount(), before - 1);
    EXPECT_EQ(owner->FindComponent("Button1"), nullptr);
}
