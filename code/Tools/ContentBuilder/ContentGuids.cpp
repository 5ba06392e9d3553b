#include "Tools/ContentBuilder/ContentGuids.h"

#include "World/WorldRenderer.h"

namespace game::content::guids
{

korvane::Guid staticGameInfo() { return korvane::Guid(L"{26CFD19E-59F5-2D45-9FA3-80E386BE2C7D}"); }
korvane::Guid levelVoxaSet() { return korvane::Guid(L"{586C7B93-5FF7-E348-A551-02A1E6E0C517}"); }
korvane::Guid hudMovie() { return korvane::Guid(L"{CD9F84BB-2499-FF4B-A899-D2823C77B498}"); }
korvane::Guid loaderMovie() { return korvane::Guid(L"{BE745EBA-6CDD-834C-A9C8-8890AA75CA4D}"); }
korvane::Guid frontEndScene() { return korvane::Guid(L"{D9DAC88C-90F3-104D-B6ED-6BFAA48FFF10}"); }
korvane::Guid overlayMovie() { return korvane::Guid(L"{100D25F2-2E5B-CE48-9C49-F81EDFDE96B4}"); }
korvane::Guid endMovie() { return korvane::Guid(L"{DC90F9EF-EE1B-3641-8F1D-E46BC659DB47}"); }
korvane::Guid endFirstScene() { return korvane::Guid(L"{0B24D816-1368-264F-AA74-8B838E2025E4}"); }
korvane::Guid endSecondScene() { return korvane::Guid(L"{498135B1-97D8-1A4E-B85C-F7C36BE01294}"); }
korvane::Guid endSound() { return korvane::Guid(L"{72D3FBF4-9F60-2342-A839-8ABB0E5A5A81}"); }

korvane::Guid shadowProjection(int32_t quality)
{
	return quality >= 0 && quality < 4 ? korvane::Guid(korvane::world::WorldRenderer::ShadowProjectionGuids[quality]) : korvane::Guid();
}

korvane::Guid make(Area area, uint16_t number)
{
	const uint8_t data[korvane::Guid::Size] = {
		0xC0, 0xA7, 0xE4, 0x7B, 0x0D, 0x1F, 0x4B, 0x6A,
		uint8_t(area >> 8), uint8_t(area), uint8_t(number >> 8), uint8_t(number), 0, 0, 0, 0
	};
	return korvane::Guid(data);
}

}
