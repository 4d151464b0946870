#pragma once
// What the project database keeps for the project loader and does not implement itself: the kernel's
// three handlers, installed before a project is loaded, and the builder of scene-graph meshes from the
// project file's mesh elements, which the loader supplies.
#include "core/CtbString.h"

class CtbShot;
class CtbEntity;
class CxmlElement;

// Makes each new shot the loader reads into.
class CtbCreateShotHandler {
 public:
  virtual ~CtbCreateShotHandler() = default;
  virtual CtbShot* CreateShot() = 0;
};

// Told after each shot has been read, with the path of the file being read, the project path the
// file recorded and the shot's image file as recorded; it finds and opens the image. False fails the
// load.
class CtbShotLoadedHandler {
 public:
  virtual ~CtbShotLoadedHandler() = default;
  virtual bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                            const CtbString& imageFile) = 0;
};

// Shows a message by its number.
class CtbDisplayMessageHandler {
 public:
  virtual ~CtbDisplayMessageHandler() = default;
  virtual void DisplayMessage(int number) = 0;
};

// Builds a new scene-graph mesh entity from a project file's mesh element, or answers null; the
// integer is passed through from the loader.
using CtbMeshFactory = CtbEntity* (*)(CxmlElement* element, int value);
