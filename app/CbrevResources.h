#pragma once
// The wizard's own pictures, cursors, icon and sample photographs, loaded by the pages by resource
// id and drawn by code when the program starts:
// - icon 128, the program's icon;
// - bitmaps 130-136, the publish page's 16-pixel button pictures (133 and 134 on magenta);
// - bitmaps 139-144 with masks 167-172, the welcome page's project-type buttons (139, 140, 142,
//   143 80 by 80; 141 and 144 80 by 100);
// - bitmaps 145 and 146 with masks 156 and 155, the save page's resolution choices; 147 and 148
//   its refresh button, normal and disabled, on magenta;
// - bitmaps 149-154, the pages' 600-by-110 banners;
// - binary resources 158-165, the progress page's sample photographs (24-bit BMP files);
// - cursors 135 (panning), 804 (dragging a shot over nothing that takes it) and 10021 (over a slot
//   that takes it).

// Registers every resource of the wizard; running it again changes nothing.
void RegisterWizardResources();
