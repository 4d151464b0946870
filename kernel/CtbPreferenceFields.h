#pragma once
// The fields of the preferences record, in the order the preferences file lists their keys. Each
// entry gives the value's kind, the name its accessors carry and its default. One list serves the
// record's fields and accessors, its defaults and the key table, so the three cannot drift apart.
//
// Kinds: Int (signed 32-bit), Bool (one byte), Real (64-bit), Colour (blue, green, red bytes; the
// defaults are written red, green, blue), Text. A default of NoDefault leaves the field as it is;
// Computed fields are set by the defaults routine from the machine.
#define VELQUIN_PREFERENCE_FIELDS(X)                                  \
  X(Colour, 2DBkColor, CtbColor(128, 128, 128))                      \
  X(Colour, 3DBkColor, CtbColor(96, 96, 96))                         \
  X(Colour, DefaultColor, CtbColor(255, 255, 255))                   \
  X(Colour, SelectedColor, CtbColor(255, 0, 0))                      \
  X(Colour, XAxisColor, CtbColor(255, 0, 0))                         \
  X(Colour, YAxisColor, CtbColor(0, 255, 0))                         \
  X(Colour, ZAxisColor, CtbColor(0, 0, 255))                         \
  X(Text, ImageEditor, CtbString())                                  \
  X(Text, TmpDir, Computed)                                          \
  X(Int, ManipSize, 0)                                               \
  X(Int, ManipLineWidth, 0)                                          \
  X(Int, BkgTextureSize, 1)                                          \
  X(Colour, MultiAxisColor, CtbColor(0, 148, 228))                   \
  X(Int, ObjectTransparency, 30)                                     \
  X(Int, CacheSize, Computed)                                        \
  X(Bool, ClearUndoBufferOnSave, true)                               \
  X(Int, JPEGQuality, DefaultJPEGQuality())                          \
  X(Bool, JPEGOptimize, DefaultJPEGOptimize())                       \
  X(Bool, JPEGProgressive, DefaultJPEGProgressive())                 \
  X(Int, JPEGSmoothing, DefaultJPEGSmoothing())                      \
  X(Int, PNGCompression, DefaultPNGCompression())                    \
  X(Bool, PNGInterlace, DefaultPNGInterlace())                       \
  X(Bool, TGACompression, DefaultTGACompression())                   \
  X(Int, TIFFCompression, DefaultTIFFCompression())                  \
  X(Int, CodecType, DefaultCodecType())                              \
  X(Int, CodecQuality, DefaultCodecQuality())                        \
  X(Int, RenderQualityStatic, 3)                                     \
  X(Int, RenderQualityMotion, 2)                                     \
  X(Real, PanMinimum, -180.0)                                        \
  X(Real, PanMaximum, 180.0)                                         \
  X(Real, PanDefault, 0.0)                                           \
  X(Real, TiltMinimum, -90.0)                                        \
  X(Real, TiltMaximum, 90.0)                                         \
  X(Real, TiltDefault, 0.0)                                          \
  X(Real, FovMinimum, 5.0)                                           \
  X(Real, FovMaximum, 120.0)                                         \
  X(Real, FovDefault, 45.0)                                          \
  X(Bool, OptimalMinFov, false)                                      \
  X(Bool, OptimalDefFov, NoDefault)                                  \
  X(Real, FovMinZoom, 2.0)                                           \
  X(Real, FovDefZoom, 1.0)                                           \
  X(Int, WindowsWidth, 640)                                          \
  X(Int, WindowsHeight, 480)                                         \
  X(Int, TileWidth, 1)                                               \
  X(Int, TileHeight, 1)                                              \
  X(Bool, AutoTiling, false)                                         \
  X(Int, AutoTileSize, 400)                                          \
  X(Bool, MakePreview, true)                                         \
  X(Int, PreviewSource, 0)                                           \
  X(Text, PreviewFile, NoDefault)                                    \
  X(Int, PreviewSize, 90)                                            \
  X(Bool, BlurPreview, true)                                         \
  X(Bool, GrayPreview, true)                                         \
  X(Int, PreviewCodecType, DefaultCodecType())                       \
  X(Int, PreviewCodecQuality, DefaultCodecQuality() - 2)             \
  X(Text, AnnotationArtist, NoDefault)                               \
  X(Text, AnnotationAuthor, NoDefault)                               \
  X(Text, AnnotationCopyright, NoDefault)                            \
  X(Text, AnnotationCreationDate, NoDefault)                         \
  X(Text, AnnotationDescription, NoDefault)                          \
  X(Text, AnnotationFullName, NoDefault)                             \
  X(Text, AnnotationSoftware, CtbString(kDefaultAnnotationSoftware)) \
  X(Text, AnnotationURLLink, CtbString(kDefaultAnnotationURLLink))   \
  X(Int, SW3DQuality, DefaultSW3DQuality())                          \
  X(Int, SW3DGeometryQuality, DefaultSW3DGeometryQuality())          \
  X(Int, 2DTextureSize, 128)                                         \
  X(Int, 3DTextureSize, 512)                                         \
  X(Int, BorderSize, 0)                                              \
  X(Real, Blending, 0.65)                                            \
  X(Real, Equalization, 0.7)                                         \
  X(Bool, DisplayDistortion, true)                                   \
  X(Bool, MoveAsFrame, false)                                        \
  X(Bool, DisplayGrid, false)                                        \
  X(Int, GridStep, 10)                                               \
  X(Colour, GridColor, CtbColor(255, 255, 0))                        \
  X(Colour, InteractiveColor, CtbColor(0, 0, 255))                   \
  X(Colour, QLSelectedColor, CtbColor(255, 0, 0))                    \
  X(Colour, StitchedColor, CtbColor(0, 255, 0))                      \
  X(Bool, LookAtAfterStitch, true)                                   \
  X(Int, PreviewModeCylinder, 1)                                     \
  X(Int, PreviewModeSphere, 0)                                       \
  X(Colour, ActiveHandleColor, CtbColor(255, 255, 0))                \
  X(Colour, CameraColor, CtbColor(255, 0, 0))                        \
  X(Colour, LocatorColor, CtbColor(128, 128, 255))                   \
  X(Colour, MarkerColor, CtbColor(0, 0, 255))                        \
  X(Colour, GuidingLinesColor, CtbColor(255, 128, 0))                \
  X(Colour, ToolColor, CtbColor(128, 128, 128))                      \
  X(Colour, WireframeColor, CtbColor(255, 255, 255))                 \
  X(Colour, ConstraintColor, NoDefault)                              \
  X(Bool, MagnifierEnable, true)                                     \
  X(Int, MagnifierSize, 256)                                         \
  X(Int, MagnifierZoom, 4)                                           \
  X(Real, HighResidual, 3.0)                                         \
  X(Real, LowResidual, 1.0)                                          \
  X(Int, UpAxis, 1)                                                  \
  X(Bool, ProgressiveCalibration, true)                              \
  X(Bool, AntiAliasing, true)                                        \
  X(Bool, UnfoldTextureUsed, true)                                   \
  X(Int, MaxTextureExtractSize, 2048)                                \
  X(Int, DegreesPerTexture, 90)                                      \
  X(Int, EdgeAngle, 30)                                              \
  X(Int, SnappingTolerance, 4)                                       \
  X(Int, MeasurementUnits, 2)                                        \
  X(Int, MeasurementNbDecimals, 2)                                   \
  X(Bool, PopupSelectionMode, false)                                 \
  X(Bool, PopupTransform, false)                                     \
  X(Bool, PopupPrimitives, false)                                    \
  X(Bool, PopupMarkers, false)                                       \
  X(Bool, PopupModelCreation, false)                                 \
  X(Bool, PopupFaceModeling, false)                                  \
  X(Int, ObjectTextureSize, 100)                                     \
  X(Colour, HighlightColor, CtbColor(255, 0, 0))                     \
  X(Colour, VerticalPolygonColor, CtbColor(255, 0, 0))               \
  X(Bool, NewOpenSavePopup, false)                                   \
  X(Bool, ImportPopup, false)                                        \
  X(Bool, PrimitivesPopup, false)
