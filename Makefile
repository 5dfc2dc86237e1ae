# Front door. `make run` installs what is missing, builds and starts the editor; `make test`
# installs, builds and runs every test; `make bench` prints the benchmark figures; `make package`
# builds the Debian package.
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DSCRIVLET_WERROR=ON

.PHONY: deps build run test bench package clean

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

# The Debian package (desktop entry, icons, metainfo, Markdown association) in $(BUILD)/package.
package: deps build
	bash scripts/build-deb.sh $(BUILD)

clean:
	rm -rf $(BUILD)
