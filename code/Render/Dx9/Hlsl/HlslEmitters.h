#pragma once

namespace korvane::render
{

class HlslEmitter;

// The emit functions, by kind; each fills its part of the table.
void addExpressionEmitters(HlslEmitter& emitter);

void addStageEmitters(HlslEmitter& emitter);

void addControlEmitters(HlslEmitter& emitter);

}
