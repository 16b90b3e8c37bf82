#pragma once

#include <memory>

class TListView;

// A list view as the main form lays one out: report style, four columns of 50 px captioned "test"
// to "test4", 241 x 273, owner data or stored rows, nothing in it yet, not shown.
std::unique_ptr<TListView> makeFormListView(bool ownerData);

// The same, shown and painted once.
std::unique_ptr<TListView> makeShownFormListView(bool ownerData);
