// The painters of one redraw, in the order Sync_Gui_Update calls them.
#pragma once

class TMFrm;

void Draw_Scope_Frame(TMFrm& form);   // the frame into the back buffer
void Draw_Overlay(TMFrm& form);       // margins, texts, markers, scales; copy to the screen
void Update_Gen_Labels(TMFrm& form);  // the generator panel's labels
