#pragma once

class wxWindow;

// Lays the window's toolkit widget out at once, in the room it already has.
//
// GTK lays out a changed widget at the next tick of its frame clock, but a
// synchronous repaint can come first: the status bar repaints the whole
// window each time its text changes (the pointer's position while the mouse
// moves), and so does a progress box. A notebook page added just before such
// a repaint has a tab with no size yet, which GTK refuses to draw (and
// warns of). Called after the change, nothing is left waiting for the tick.
void layOutAtOnce(wxWindow *window);
