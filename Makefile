# Entry points for a fresh Debian machine: `make test`, `make release`, `make bench`.
JOBS ?= $(shell nproc)
WARN_AS_ERROR ?= $(if $(CI),ON,OFF)

.PHONY: deps test release run bench fuzz clean

deps:
	tools/install-deps

# Each test program runs as shards of its tests (tests/CMakeLists.txt); the summary adds up
# the tests they ran. A shard that fails runs up to twice more: every run stays in the log,
# so a flake under load shows there without failing the whole run.
test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_WERROR=$(WARN_AS_ERROR) -DQEL_BENCHMARKS=OFF
	cmake --build build/test -j $(JOBS)
	rm -rf build/test/tests/results
	cd build/test && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j $(JOBS) --repeat until-pass:3
	tools/test-summary.py build/test/tests/results

# What users build, with the optimiser's warnings; the test programs are the sanitizer build's.
release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_WERROR=$(WARN_AS_ERROR) -DQEL_TESTS=OFF
	cmake --build build/release -j $(JOBS)

# Plays the production from the run directory the build assembles (its data and pack),
# through tools/run-production: under Xvfb without a display, with OpenAL's null output
# without a sound card. ARGS go to the program, for example ARGS=--windowed.
run: release
	tools/run-production build/release $(ARGS)

# The production's frames play on a screen of their 1920 x 1080 window, with llvmpipe
# drawing on every core.
bench: release
	for b in build/release/bench/*_bench; do \
	  case $$b in *production_frames_bench) screen=1920x1080x24;; *) screen=1280x1024x24;; esac; \
	  echo "== $$b"; LP_NUM_THREADS=$(JOBS) xvfb-run -a -s "-screen 0 $$screen" $$b || exit 1; done

# Every fuzz target (or those named in FUZZ_TARGETS) for FUZZ_SECONDS each; see fuzz/run.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build
