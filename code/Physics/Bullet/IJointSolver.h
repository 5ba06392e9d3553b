#pragma once

namespace korvane::physics
{

//! The library's two constraint callbacks, handed to a joint that solves itself.
class IJointSolver
{
public:
	//! Once per step, before the solver iterations.
	virtual void prepare() = 0;

	//! In every solver iteration.
	virtual void solve(float timeStep) = 0;

protected:
	~IJointSolver() = default;
};

}
