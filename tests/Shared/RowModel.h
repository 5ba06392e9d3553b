#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace game::test
{

/*! The ball on a straight row of blocks along +Z, worked out from the movement rules alone: the
 * grid moves of the movement logic (idle, rolling, jumps of kinds 0, 2 and 3, flying, falling),
 * the ground analysis that follows each physics step, and the physics of a rigid sphere on a flat
 * surface (gravity 10, semi-implicit Euler as the physics step integrates, a resting contact that
 * keeps the ball from sinking, Coulomb friction of the two materials at the contact point).
 *
 * Units as in the game: block k stands at z = k with its top 0.125 above its centre height.
 * One step is what the game does in a fixed step: physics, ground analysis, then the move.
 */
class RowModel
{
public:
	struct Input
	{
		bool forward = false;
		bool back = false;
		bool jump = false;
	};

	static constexpr float Dt = 1.0f / 60.0f;
	static constexpr float G = 10.0f;
	//! The ball's friction times the blocks'.
	static constexpr float Mu = 0.5f * 0.95f;

	//! Blocks 0 to count - 1 at the given centre heights (missing ones 0); gaps are left out.
	RowModel(int32_t count, std::vector<float> heights, std::vector<int32_t> gaps, float radius);

	void step(const Input& input);

	//! Sets the body as measured: position, velocity and spin speed at the rim (ω·r).
	void anchor(float y, float z, float vy, float vz, float spin);

	float y = 0.0f;
	float z = 0.0f;
	float vy = 0.0f;
	float vz = 0.0f;
	//! Angular speed about +X times the radius: equal to vz when the ball rolls without slipping.
	float spin = 0.0f;

	int32_t state = 0;
	bool onGround = false;
	bool blockBelow = false;
	float launchVy = 0.0f;
	float launchVz = 0.0f;
	float flightTime = 0.0f;
	bool autoMove = false;
	bool autoJump = false;
	//! Steps at which a block centre was passed (stat_2).
	int32_t centres = 0;
	int32_t jumps = 0;

private:
	std::vector<bool> m_exists;
	std::vector<float> m_tops;
	float m_radius;
	float m_forward = 1.0f;
	float m_pendingVy = 0.0f;
	float m_pendingVz = 0.0f;
	float m_stateTime = 0.0f;
	float m_rollGrace = 0.0f;
	bool m_canRedirect = false;
	bool m_passedBehind = false;
	bool m_dropping = false;
	bool m_steering = false;
	float m_fallStartY = 0.0f;
	float m_fallStartZ = 0.0f;
	float m_fallTargetY = 0.0f;
	float m_fallTargetZ = 0.0f;
	float m_contactZ = 0.0f;
	float m_groundZ = 0.0f;
	float m_recordedY = 0.0f;
	float m_recordedZ = 0.0f;
	Input m_input;
	std::vector<int32_t> m_touched;

	int32_t blockAt(float at) const;

	bool exists(int32_t k) const { return k >= 0 && k < int32_t(m_exists.size()) && m_exists[size_t(k)]; }

	//! Distance from the ball's centre to block k's box.
	float distanceToBlock(int32_t k) const;

	//! The block a sphere of the radius, moved `length` down from the centre, would hit; -1 for none.
	int32_t sweep(float fromY, float radius, float length) const;

	void physics();

	void analyse();

	void move();

	bool direction(float& outSign) const;

	float localOffset() const { return (m_contactZ - m_groundZ) * m_forward; }

	void idle();
	void rolling();
	void flying();
	void falling();
	void jump(int32_t kind);
	void startRolling();
	void stop();
	void startFalling();
};

}
