// Application module: wires the page together.
document.getElementById('app').textContent = '松窗手账';
