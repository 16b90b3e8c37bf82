#pragma once

class ShownMainForm;
struct RandomActionsModel;

// The random-action run's checks after every action: the spin edits, both lists' counts, rows,
// header images, focus and edits, the style and the time label, against the model; and, when the
// model says one is due and no edit is open, one full paint of each list (which clears it).
void checkWindow(const ShownMainForm& window, RandomActionsModel& model);
