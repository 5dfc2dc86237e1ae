# Front door. `make run` installs what is missing, builds and starts the editor; `make test`
# installs, builds and runs every test; `make bench` prints the benchmark figures; `make fuzz`
# runs each fuzz harness for FUZZ_SECONDS seconds (default 300); `make package` builds the Debian
# package; `make screenshots` refreshes the guide's pictures in docs/images from the real program.
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DSCRIVLET_WERROR=ON

FUZZ_SECONDS ?= 300

.PHONY: deps build run test bench fuzz package screenshots clean

deps:
	bash scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: deps build
	./$(BUILD)/scrivlet

test: deps build
	bash scripts/run-tests.sh $(BUILD)

bench: deps build
	bash scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/run-fuzz.sh

# The Debian package (desktop entry, icons, metainfo, Markdown association) in $(BUILD)/package.
package: deps build
	bash scripts/build-deb.sh $(BUILD)

# The real program under Xvfb with the sample notes, each view in the light and dark themes.
screenshots: deps build
	xvfb-run -a -s "-screen 0 1600x1000x24" node scripts/screenshots.mjs $(BUILD)/scrivlet

clean:
	rm -rf $(BUILD) build-fuzz build-fuzz.configure.log
