// Pictures of the writers' option panels for a person to look at, one
// test per family. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteControls.h"
#include "app/dests/CvCommonEngines.h"
#include "app/dests/CvCommonEnginesUI.h"
#include "core/CvPaletteRGB.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"
#include "platforms/amiga-atari/CvSavePlatformAmigaUI.h"
#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXUI.h"
#include "platforms/msx/CvSavePlatformMSXYJK.h"
#include "platforms/msx/CvSavePlatformMSXYJKUI.h"
#include "platforms/msx/CvSavePlatformV9990.h"
#include "platforms/msx/CvSavePlatformV9990UI.h"
#include "platforms/western/CvSavePlatformAppleII.h"
#include "platforms/western/CvSavePlatformAppleIIUI.h"
#include "platforms/zx/CvPlatformProfi.h"
#include "platforms/zx/CvSavePlatformATMTurbo.h"
#include "platforms/zx/CvSavePlatformATMTurboUI.h"
#include "platforms/zx/CvSavePlatformProfi.h"
#include "platforms/zx/CvSavePlatformProfiUI.h"
#include "platforms/zx/CvSavePlatformRadastan.h"
#include "platforms/zx/CvSavePlatformRadastanUI.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformScorpionGMXUI.h"
#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformTimexUI.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"
#include "platforms/zx/CvSavePlatformZXEvolutionUI.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformVector.h"
#include "platforms/other/CvSavePlatformSAMCoupe.h"
#include "platforms/other/CvSavePlatformSymbOS.h"
#include "platforms/other/CvSavePlatformPC8000.h"
#include "platforms/other/CvSavePlatformSinclairQL.h"
#include "platforms/other/CvSavePlatformTI99.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"
#include "platforms/zx/CvSavePlatformZXNext.h"
#include "platforms/zx/CvSavePlatformZXNextUI.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXSpectraUI.h"
#include "platforms/zx/CvSavePlatformZXTricolor.h"
#include "platforms/zx/CvSavePlatformZXTricolorUI.h"
#include "platforms/zx/CvSavePlatformZXUI.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPCUI.h"

using namespace panel_test;

namespace atmturbopanels_shots {

using CvSavePlatformATMTurbo::TCvATMEngine;
using CvSavePlatformATMTurbo::TCvATMMultiColorEngine;

class ATMTurboPanels : public PanelFixture {};

TEST_F(ATMTurboPanels, Shots) {
  // Each Open replaces the panel with one for the named engine and the given picture.
  Open<TCvATMMultiColorEngine>(RainbowPicture(320, 200));
  Shot("atm-640x200x4");
  // After the first mode entry is picked, the picture is converted again so the shot shows the
  // panel in the state that follows the change.
  Pick(Panel->ModeCombo, 0);
  Convert();
  Shot("atm-640x200x4-bw");
  Open<TCvATMEngine>(RainbowPicture(320, 200));
  Shot("atm-320x200x4");
}

}  // namespace atmturbopanels_shots

namespace amstradcpcpanels_shots {

using namespace CvSavePlatformAmstradCPC;

class AmstradCPCPanels : public PanelFixture {};

TEST_F(AmstradCPCPanels, Shots) {
  Open<TCvAmstradCPCModeB0Engine>(RainbowPicture(320, 200));
  Shot("cpc-b0");
  // B1 opened in colour: its default tries every set of four corner inks.
  Panel.reset();
  // These steps are spelled out here rather than left to Open, so the palette mode can be set on
  // the options between choosing the engine and creating the panel.
  Dest.SetEngine(CvEngineClass<TCvAmstradCPCModeB1Engine>());
  // BeginUpdate and EndUpdate wrap the change so it is applied as one update.
  Dest.Options()->BeginUpdate();
  Dest.Options()->SetPaletteMode(TCvPaletteMode::pmColor);
  Dest.Options()->EndUpdate();
  Source.LoadFromStream("p.png", EncodePng(RainbowPicture(320, 200).View()));
  Dest.SetSource(&Source);
  // CreateEngineUI returns a base pointer. The dynamic_cast yields null if the UI is not a
  // TCvDestEngineUIEx, which the assertion below catches.
  Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
  ASSERT_TRUE(Panel);
  // Converts before the shot so the panel reflects the finished colour conversion.
  Convert();
  Shot("cpc-b1");
}

}  // namespace amstradcpcpanels_shots

namespace amigapanels_shots {

using namespace CvSavePlatformAmiga;

class AmigaPanels : public PanelFixture {};

TEST_F(AmigaPanels, Shots) {
  // Built once and passed to all four Open calls.
  const TCvPicture picture = RainbowPicture(320, 200);
  Open<TCvAmigaOCSPAL320x256Engine>(picture);
  Shot("amiga-ocs-lowres");
  Open<TCvAmigaOCSPAL640x256Engine>(picture);
  Shot("amiga-ocs-hires");
  Open<TCvAmigaECSPAL1280x256Engine>(picture);
  Shot("amiga-ecs-superhires");
  Open<TCvAmigaAGAPAL320x256Engine>(picture);
  Shot("amiga-aga");
}

}  // namespace amigapanels_shots

namespace panels_shots {

// A 16-colour picture (4 bits per pixel) using only colours 0 to 7 of its palette.
TCvPicture SixteenColorPicture() {
  // The picture is 16 pixels wide with two pixels per byte, so each row holds 8 bytes and the loop
  // below fills x from 0 to 7.
  TCvPicture picture(16, 8, 4);
  std::vector<TCvPictureRGB>& palette = picture.Palette();
  palette.clear();
  // Entry i is (16*i, 255-16*i, 7*i). For example, i = 15 gives (240, 15, 105), and every value
  // stays within 0..255.
  for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i * 7)});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.ScanLine(y)[x] = uint8_t(((x + y) % 8) << 4 | ((x + y + 1) % 8));
  return picture;
}

class Panels : public PanelFixture {};

// Screenshots of the five panels for a person to look at.
TEST_F(Panels, Shots) {
  const TCvPicture picture = RainbowPicture(320, 200);
  Open<TCvCustomBWEngine>(picture);
  Shot("common-bw");
  Open<TCvCustomPaletteEngine>(picture);
  Shot("common-palette");
  // Loaded as a GIF file, so the picture arrives with its own 16-entry palette for the
  // original-palette engine to keep.
  OpenFile(CvEngineClass<TCvCustomOriginalPaletteEngine>(), "p.gif", EncodeGif(SixteenColorPicture().View()));
  Shot("common-original-palette");
  Open<CvSavePlatformZxSpectrum::TCvZxSpectrumEngine>(picture);
  Shot("zx-256x192x4");
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine>(picture);
  Shot("gmx-640x200x4");
}

}  // namespace panels_shots

namespace msxpanels_shots {

class MSXPanels : public PanelFixture {};

TEST_F(MSXPanels, Shots) {
  Open<CvSavePlatformMSX::TCvMSXScr3Engine>(RainbowPicture(320, 200));
  Shot("msx-screen3");
}

}  // namespace msxpanels_shots

namespace msxyjkpanels_shots {

using namespace CvSavePlatformMSX;

class MSXYJKPanels : public PanelFixture {};

TEST_F(MSXYJKPanels, Shots) {
  Open<TCvMSXScr10Engine>(RainbowPicture(320, 200));
  Shot("msx-screen10");
  Open<TCvMSXScr12Engine>(RainbowPicture(320, 200));
  Shot("msx-screen12");
}

}  // namespace msxyjkpanels_shots

namespace v9990panelsopen_shots {

using namespace CvSavePlatformMSX;

class V9990PanelsOpen : public PanelFixture {
protected:
  template <class TEngine>
  void OpenPanel() {
    // The small 64 by 48 picture keeps each conversion quick.
    Open<TEngine>(RainbowPicture(64, 48));
  }
  // The size the user types, checked as the panel does after a change.
  void TypeSize(int32_t AWidth, int32_t AHeight) {
    Panel->WidthEdit->SetValue(AWidth);
    Panel->HeightEdit->SetValue(AHeight);
    Panel->UpdateControls();
  }
};

TEST_F(V9990PanelsOpen, Shots) {
  OpenPanel<TCvBP6Engine>();
  Shot("v9990-bp6");
  OpenPanel<TCvBD16Engine>();
  // 2048 by 2048 is the size whose panel state the "v9990-bd16-warning" shot records.
  TypeSize(2048, 2048);
  Shot("v9990-bd16-warning");
}

}  // namespace v9990panelsopen_shots

namespace zxgigamodespanels_shots {

using namespace CvSavePlatformZxSpectrum;

class ZXGigaModesPanels : public PanelFixture {};

TEST_F(ZXGigaModesPanels, Shots) {
  Open<TCvZxSpectrumGigaInterlacedV1Engine>(RainbowPicture(320, 200));
  Shot("zx-interlaced-v2");
  Open<TCvZxSpectrumGigaInterlacedV2Engine>(RainbowPicture(320, 200));
  Shot("zx-interlaced-v3");
  Open<TCvZxSpectrumMultiGigascreen1V16Engine>(RainbowPicture(320, 200));
  Shot("zx-multigigascreen-8x1-16");
}

}  // namespace zxgigamodespanels_shots

namespace gigascreenpanels_shots {

using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumBWGigascreenEngine;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngine;

class GigascreenPanels : public PanelFixture {};

TEST_F(GigascreenPanels, Shots) {
  Open<TCvZxSpectrumGigascreenEngine>(RainbowPicture(320, 200));
  Shot("zx-gigascreen");
  Open<TCvZxSpectrumBWGigascreenEngine>(RainbowPicture(320, 200));
  Shot("zx-bw-gigascreen");
}

}  // namespace gigascreenpanels_shots

namespace zxmulticolorpanels_shots {

using namespace CvSavePlatformZxSpectrum;
using namespace CvSavePlatformTimex;

class ZXMulticolorPanels : public PanelFixture {};

TEST_F(ZXMulticolorPanels, Shots) {
  Open<TCvZxSpectrumMultiColor1Engine>(RainbowPicture(320, 200));
  Shot("zx-multicolor-8x1");
  Open<TCvZxSpectrumInterlacedEngine>(RainbowPicture(320, 200));
  Shot("zx-interlaced-v1");
  Open<TCvZxSpectrumTricolorEngine>(RainbowPicture(320, 200));
  Shot("zx-tricolor");
  Open<TCvTimexMono2Engine>(RainbowPicture(320, 200));
  Shot("timex-512x192x2");
}

}  // namespace zxmulticolorpanels_shots

namespace zxnextpanels_shots {

using namespace CvSavePlatformZxSpectrumNext;

class ZXNextPanels : public PanelFixture {};

TEST_F(ZXNextPanels, Shots) {
  // The picture sizes differ per test: 256 by 192 here, 128 by 96 for the second engine.
  Open<TCvZxSpectrumNext256x192x8Engine>(RainbowPicture(256, 192));
  Shot("zxnext-256x192x8");
  Open<TCvZxSpectumNextLoRes4Engine>(RainbowPicture(128, 96));
  Shot("zxnext-radastan");
}

}  // namespace zxnextpanels_shots

namespace zxspectrapanels_shots {

using namespace CvSavePlatformZXSpectra;

class ZXSpectraPanels : public PanelFixture {};

TEST_F(ZXSpectraPanels, Shots) {
  Open<TCvZxSpectrumSpectra8x8Engine>(RainbowPicture(256, 192));
  Shot("zx-spectra-8x8");
  // The first custom palette entry is picked and the picture converted again. The same is repeated
  // for the 4x2 engine below.
  Pick(Panel->CustomPaletteCombo, 0);
  Convert();
  Shot("zx-spectra-8x8-kind36");
  Open<TCvZxSpectrumSpectra8x1Engine>(RainbowPicture(256, 192));
  Shot("zx-spectra-8x1");
  Open<TCvZxSpectrumSpectra4x2Engine>(RainbowPicture(256, 192));
  Shot("zx-spectra-4x2");
  Pick(Panel->CustomPaletteCombo, 0);
  Convert();
  Shot("zx-spectra-4x2-kind36");
}

}  // namespace zxspectrapanels_shots

namespace profipanel_shots {

using CvSavePlatformProfi::TCvProfiEngine;

class ProfiPanel : public PanelFixture {};

TEST_F(ProfiPanel, Shots) {
  // This test uses a 512 by 240 picture rather than 320 by 200.
  Open<TCvProfiEngine>(RainbowPicture(512, 240));
  Shot("profi");
}

}  // namespace profipanel_shots

namespace zxevolutionpanels_shots {

using namespace CvSavePlatformZxEvolution;

class ZXEvolutionPanels : public PanelFixture {};

TEST_F(ZXEvolutionPanels, Shots) {
  Open<TCvZxEvolution256x192x4Engine>(RainbowPicture(256, 192));
  Shot("zxevolution-4");
  // The second ZX Evolution engine gets a 360 by 288 picture; the first gets 256 by 192.
  Open<TCvZxEvolution360x288x8Engine>(RainbowPicture(360, 288));
  Shot("zxevolution-8");
}

}  // namespace zxevolutionpanels_shots

namespace sampanels_shots {

class SAMCoupePanels : public PanelFixture {};

TEST_F(SAMCoupePanels, Shots) {
  Open<CvSavePlatformSAMCoupe::TCvSAMCoupeMode4Engine>(RainbowPicture(320, 200));
  Shot("sam-coupe-mode4");
  Open<CvSavePlatformSAMCoupe::TCvSAMCoupeMode4PCHGEngine>(RainbowPicture(320, 200));
  Shot("sam-coupe-mode4-pchg");
}

}  // namespace sampanels_shots

namespace qlpc8000panels_shots {

class SinclairQLPC8000Panels : public PanelFixture {};

TEST_F(SinclairQLPC8000Panels, Shots) {
  Open<CvSavePlatformSinclairQL::TCvSinclairQL4Engine>(RainbowPicture(320, 200));
  Shot("sinclair-ql-mode4");
  Open<CvSavePlatformSinclairQL::TCvSinclairQL33Engine>(RainbowPicture(320, 200));
  Shot("sinclair-ql-gd2-33");
  Open<CvSavePlatformPC8000::TCvPC8000Engine>(RainbowPicture(320, 200));
  Shot("pc8000");
}

}  // namespace qlpc8000panels_shots
namespace appleiipanels_shots {

using namespace CvSavePlatformAppleII;

class AppleIIPanels : public PanelFixture {};

TEST_F(AppleIIPanels, Shots) {
  // The Apple II tests use 280 by 192 and 320 by 240 pictures.
  Open<TCvAppleII140x192x4Engine>(RainbowPicture(280, 192));
  Shot("appleii-dhr-140");
  Open<TCvAppleIIGS320x200x4Engine>(RainbowPicture(320, 240));
  Shot("appleiigs-320");
  Open<TCvAppleIIGS320x200x4x3200Engine>(RainbowPicture(320, 240));
  Shot("appleiigs-3200");
}

}  // namespace appleiipanels_shots

namespace ti99panels_shots {

class TI99Panels : public PanelFixture {};

TEST_F(TI99Panels, Shots) {
  // All four TI-99 engines receive the same 320 by 200 rainbow picture.
  Open<CvSavePlatformTI99::TCvTi9918AEngine>(RainbowPicture(320, 200));
  Shot("ti99-9918a-bitmap");
  Open<CvSavePlatformTI99::TCvTi9918A6448GigaEngine>(RainbowPicture(320, 200));
  Shot("ti99-9918a-dual");
  Open<CvSavePlatformTI99::TCvTiF18AEngine>(RainbowPicture(320, 200));
  Shot("ti99-f18a");
  Open<CvSavePlatformTI99::TCvTiV9938G6_512x212Engine>(RainbowPicture(320, 200));
  Shot("ti99-v9938-g6");
}

}  // namespace ti99panels_shots

namespace ibmpanels_shots {

class IBMPanels : public PanelFixture {};

TEST_F(IBMPanels, Shots) {
  // Both IBM engines start from a 320 by 200 picture, whatever their mode size.
  Open<CvSavePlatformIBM::TCvCGA320x200Engine>(RainbowPicture(320, 200));
  Shot("ibm-cga-320x200");
  Open<CvSavePlatformIBM::TCvEGA640x350Engine>(RainbowPicture(320, 200));
  Shot("ibm-ega-640x350");
}

}  // namespace ibmpanels_shots

namespace symbospanels_shots {

class SymbOSPanels : public PanelFixture {};

TEST_F(SymbOSPanels, Shots) {
  // The generic SymbOS engine comes first, then the Amstrad CPC variant.
  Open<CvSavePlatformSymbOS::TCvSymbOSEngine>(RainbowPicture(320, 200));
  Shot("symbos-common");
  Open<CvSavePlatformSymbOS::TCvSymbOSAmstradCPC320x200x2Engine>(RainbowPicture(320, 200));
  Shot("symbos-cpc-320x200x2");
}

}  // namespace symbospanels_shots
namespace easternpanels_shots {

class VectorUKNCPanels : public PanelFixture {};

TEST_F(VectorUKNCPanels, Shots) {
  // The Vector and UKNC engines are each opened with a fresh 320 by 200 picture.
  Open<CvSavePlatformVector::TCvVectorEngine>(RainbowPicture(320, 200));
  Shot("vector-256x256x4");
  Open<CvSavePlatformUKNC::TCvUKNC640Engine>(RainbowPicture(320, 200));
  Shot("uknc-640x288x3");
}

}  // namespace easternpanels_shots
